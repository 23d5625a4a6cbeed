/*
 * Checks that a key press which clicks a focused widget is hidden from code that reads the input
 * later in the same frame, and that installing the look leaves the theme, the text styles and the
 * font library in agreement. The key tests draw a widget, maybe consume its key, and only then
 * read the input, so that order is what they test.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/paint/font_library.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

TEST(ConsumeActivation, TheActivatingKeyReachesNoLaterReader) {
  Harness h;
  bool consume = true;
  bool later_saw_space = false, later_saw_enter = false, clicked = false;
  auto ui = [&](Ui& root) {
    Response r = root.allocate_response({80, 24}, Sense::click());
    clicked = r.clicked();
    if (consume) consume_activation_on_click(root, r);
    later_saw_space = root.ctx().input().key_pressed(Key::Space, KeyPattern::Plain);
    later_saw_enter = root.ctx().input().key_pressed(Key::Enter, KeyPattern::Plain);
  };
  h.frame(ui);
  h.click({10, 10}).frame(ui);  // focus by the pointer
  h.tap(Key::Space).frame(ui);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(later_saw_space);
  h.tap(Key::Enter).frame(ui);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(later_saw_enter);
  // The control case: without the consuming call the same press stays readable, so the earlier
  // false results come from consumption and not from a key that never arrived.
  consume = false;
  h.tap(Key::Space).frame(ui);
  EXPECT_TRUE(later_saw_space);
}

TEST(ConsumeActivation, AnUnfocusedOrUnclickedWidgetConsumesNothing) {
  Harness h;
  bool later_saw_space = false;
  // Nothing was focused beforehand, so Space does not click the widget and must stay available to
  // later readers.
  h.tap(Key::Space).frame([&](Ui& root) {
    Response r = root.allocate_response({80, 24}, Sense::click());
    consume_activation_on_click(root, r);
    later_saw_space = root.ctx().input().key_pressed(Key::Space, KeyPattern::Plain);
  });
  EXPECT_TRUE(later_saw_space);
}

TEST(InstallLook, FontsMusicThenTheTheme) {
  Harness h;
  const Theme t = install_look(h.ctx(), make_theme_key(KitAccent::Orange, ThemePreference::Dark, false, true));
  EXPECT_EQ(t.accent, Color32::from_rgb(204, 78, 18));
  EXPECT_EQ(theme::of_ctx(h.ctx()), t);
  EXPECT_EQ(h.ctx().style()->font(TextStyle::Button).family, FontFamily::Button);  // kept by the theme rewrite
  ASSERT_NE(h.ctx().fonts().library(), nullptr);
  EXPECT_FALSE(h.ctx().fonts().library()->family(FontFamily::Music).empty());
  h.frame([](Ui&) {});
  auto galley = layout_text_galley(h.ctx(), "关闭", FontId::proportional(14), t.text);
  EXPECT_TRUE(galley->has_ink());
  // CJK glyphs get the em of the Latin text beside them (Inter's em is 14 px / 1.21).
  const float em = 14.0f / fonts::height_per_em(fonts::inter_variable_data());
  // Two glyphs at 14 / 1.21 ≈ 11.57 px each give about 23.1 px, with roughly 1.4 px of slack.
  EXPECT_NEAR(galley->width(), 2 * em, 0.12f * em);
}
