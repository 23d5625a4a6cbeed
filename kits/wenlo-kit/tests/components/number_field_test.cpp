/*
 * Exercises the number field through Rig, which shows one field over its own value and keeps the
 * response of the last frame. The field can be changed by its step buttons, by dragging the number
 * or by clicking it and typing, and the tests check that each way keeps the value in range. Typed
 * text is held apart from the value until the edit ends, unless live updates are on. Tests alter
 * Rig's members between frames, run one frame for a valid rect, then click at positions derived
 * from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wenlo_kit/components/number_field.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);

// One field over a value, with the responses of its last frame.
struct Rig {
  Harness h;
  // The harness must be declared before this member, because the initializer uses its context.
  Theme theme = theme::apply_key(kDark, h.ctx());
  float value = 120.5f;
  float min = 40.0f;
  float max = 260.0f;
  float width = 160.0f;
  bool live = false;
  Response r;

  Harness::UiFn ui() {
    // Capturing this makes each frame read the current members, so a test can change the range or
    // width and just run another frame. The Rig must stay in place while the function is in use.
    return [this](Ui& root) {
      r = number_field::show(NumberField{.id_source = "bpm", .value = value, .suffix = " BPM", .min = min,
                                         .max = max, .width = width, .update_while_editing = live},
                             root);
    };
  }
  const FrameRecord& frame() { return h.frame(ui()); }
  const FrameRecord& frames(int n) { return h.frames(n, ui()); }
  Vec2 number() const { return r.rect.center(); }
  // The button's centre is 13 points beyond the number: the 1 pixel gap plus half of the 24 pixel
  // button.
  Vec2 increase() const { return {r.rect.right() + 13, r.rect.center().y}; }
  Vec2 decrease() const { return {r.rect.left() - 13, r.rect.center().y}; }
  const AccessRecord* button(const FrameRecord& f, std::string_view label) const { return f.access_labelled(label); }
  // Clicks the number and runs frames until its text is being edited.
  const AccessRecord* start_editing() {
    h.click(number());
    frames(2);
    for (const auto& a : h.last().access) {
      // The number keeps its id while it is edited, so its record is found by id rather than by
      // label. The record belongs to the last frame, so read it before running another. The result
      // is null if the field left no record.
      if (a.id == r.id) return &a;
    }
    return nullptr;
  }
};

}  // namespace

TEST(NumberField, WidthHasAFloorAndNaNTakesTheRow) {
  Rig rig;
  rig.width = 60;
  rig.frame();
  // The editor spans the field minus the two 24 px buttons and a pixel beside each.
  EXPECT_FLOAT_EQ(rig.r.rect.width() + 50, 84);
  rig.width = std::numeric_limits<float>::quiet_NaN();
  rig.frame();
  EXPECT_FLOAT_EQ(rig.r.rect.width() + 50, 1280);
  rig.width = 600;
  rig.frame();
  EXPECT_FLOAT_EQ(rig.r.rect.width() + 50, 600);
}

TEST(NumberField, IncreaseStopsAtTheMaximum) {
  Rig rig;
  // One step of 1 would give 260.5, so the result has to be cut to the maximum of 260.
  rig.value = 259.5f;
  rig.frame();
  const auto& f = rig.h.click(rig.increase()).frame(rig.ui());
  EXPECT_EQ(rig.value, 260.0f);
  EXPECT_TRUE(rig.r.changed());
  ASSERT_NE(rig.button(f, "Increase value"), nullptr);
  const auto& at_max = rig.frame();
  EXPECT_FALSE(rig.r.changed());
  // The button's state is checked one frame after the click, when the field is shown with the
  // value already at its maximum.
  EXPECT_FALSE(rig.button(at_max, "Increase value")->info.enabled);
  EXPECT_TRUE(rig.button(at_max, "Decrease value")->info.enabled);
  // The disabled button's icon is the muted text colour faded.
  const Color32 faded = rig.theme.text_muted.gamma_multiply(0.35f);
  bool found = false;
  // The icon may be drawn as stroked paths, filled paths or lines, so the faded colour is accepted
  // in any of them.
  for (const auto* p : at_max.shapes<PathShape>()) found = found || p->stroke.color == faded || p->fill == faded;
  for (const auto* l : at_max.shapes<LineShape>()) found = found || l->stroke.color == faded;
  EXPECT_TRUE(found);
  rig.h.click(rig.increase()).frame(rig.ui());
  EXPECT_EQ(rig.value, 260.0f);
  EXPECT_FALSE(rig.r.changed());
  rig.h.click(rig.decrease()).frame(rig.ui());
  EXPECT_EQ(rig.value, 259.0f);
  EXPECT_TRUE(rig.r.changed());
}

TEST(NumberField, InvalidRangeWritesNothing) {
  Rig rig;
  rig.min = 10;
  rig.max = 5;
  rig.value = 7;
  const auto& f = rig.frame();
  EXPECT_FALSE(rig.button(f, "Increase value")->info.enabled);
  EXPECT_FALSE(rig.button(f, "Decrease value")->info.enabled);
  // With min above max, clicking and dragging must both leave 7 alone, and it is not clamped to
  // either end. In a valid range, this 40 point drag would be worth 8.
  rig.h.click(rig.increase()).frame(rig.ui());
  rig.h.press(rig.number()).frame(rig.ui());
  rig.h.move_to(rig.number() + Vec2{40, 0}).frame(rig.ui());
  rig.h.release(rig.number() + Vec2{40, 0}).frame(rig.ui());
  EXPECT_EQ(rig.value, 7.0f);
}

TEST(NumberField, GermanEditingShowsACommaAndReadsOne) {
  Rig rig;
  i18n::window::set_language(rig.h.ctx(), CatalogLanguage::German);
  rig.frame();
  const AccessRecord* editing = rig.start_editing();
  ASSERT_NE(editing, nullptr);
  EXPECT_EQ(editing->info.role, WidgetRole::TextEdit);
  EXPECT_EQ(editing->info.current_text, "120,5");
  // The whole text is selected: typing replaces it.
  rig.h.text("99,25");
  rig.frame();
  EXPECT_EQ(rig.value, 120.5f);  // not live: the value waits for the edit to end
  rig.h.tap(Key::Enter);
  rig.frames(2);
  EXPECT_EQ(rig.value, 99.25f);
  // Enter both commits the text and gives up the focus.
  EXPECT_FALSE(rig.h.last().focused == rig.r.id);
}

TEST(NumberField, EditingTextIsTheShortestF32Text) {
  Rig rig;
  // This float is really about 120.300003. The editor must show the shortest text that reads back
  // as the same float, not the digits of the wider double.
  rig.value = 120.3f;
  rig.frame();
  const AccessRecord* editing = rig.start_editing();
  ASSERT_NE(editing, nullptr);
  EXPECT_EQ(editing->info.current_text, "120.3");
}

TEST(NumberField, TypedTextCountsWhenFocusLeaves) {
  Rig rig;
  rig.frame();
  ASSERT_NE(rig.start_editing(), nullptr);
  rig.h.text("300");
  rig.frame();
  // A click far from the field takes the focus away, which commits the text just as Enter does.
  rig.h.click({5, 700});
  rig.frames(2);
  EXPECT_EQ(rig.value, 260.0f);  // clamped into the range
  // Text that is no number leaves the value as it was.
  ASSERT_NE(rig.start_editing(), nullptr);
  rig.h.text("abc");
  rig.frame();
  // Tab is another way to leave the field, and here the text cannot be read as a number.
  rig.h.tap(Key::Tab);
  rig.frames(2);
  EXPECT_EQ(rig.value, 260.0f);
}

TEST(NumberField, EscapeRestoresAndDropsTheText) {
  Rig rig;
  rig.frame();
  ASSERT_NE(rig.start_editing(), nullptr);
  rig.h.text("77");
  rig.frame();
  rig.h.tap(Key::Escape);
  rig.frames(2);
  EXPECT_EQ(rig.value, 120.5f);
  EXPECT_FALSE(rig.r.changed());
  // The next edit starts from the value again, not from the dropped text.
  const AccessRecord* again = rig.start_editing();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->info.current_text, "120.5");
}

TEST(NumberField, LiveEditingKeepsEarlierFramesOnEscape) {
  Rig rig;
  rig.live = true;
  rig.frame();
  ASSERT_NE(rig.start_editing(), nullptr);
  rig.h.text("150");
  rig.frame();
  EXPECT_EQ(rig.value, 150.0f);
  EXPECT_TRUE(rig.r.changed());
  // Live updates have already written 150, and Escape only ends the edit, so the value does not
  // return to 120.5.
  rig.h.tap(Key::Escape);
  rig.frames(2);
  EXPECT_EQ(rig.value, 150.0f);
}

TEST(NumberField, StepButtonsReturnWhileEditingAtTheMinimum) {
  Rig rig;
  rig.value = 40;
  const auto& idle = rig.frame();
  EXPECT_FALSE(rig.button(idle, "Decrease value")->info.enabled);
  ASSERT_NE(rig.start_editing(), nullptr);
  const auto& f = rig.frame();
  // While editing, the typed text may differ from the value, so neither button is disabled even
  // though the value is still at its minimum.
  EXPECT_TRUE(rig.button(f, "Decrease value")->info.enabled);
  EXPECT_TRUE(rig.button(f, "Increase value")->info.enabled);
  // A step ends the edit, drops the text and still clamps.
  rig.h.click(rig.decrease()).frame(rig.ui());
  // The step down gives 39, which is clamped back to 40; the step up then gives 41.
  EXPECT_EQ(rig.value, 40.0f);
  rig.h.click(rig.increase()).frame(rig.ui());
  EXPECT_EQ(rig.value, 41.0f);
}

TEST(NumberField, DragsWithThePrimaryButtonOnly) {
  Rig rig;
  rig.value = 100;
  rig.frame();
  const Vec2 start = rig.number();
  // The same path is dragged with the secondary button first, to show that the button and not the
  // movement makes the difference.
  rig.h.press(start, PointerButton::Secondary).frame(rig.ui());
  rig.h.move_to(start + Vec2{20, 0}).frame(rig.ui());
  rig.h.move_to(start + Vec2{50, 0}).frame(rig.ui());
  rig.h.release(start + Vec2{50, 0}, PointerButton::Secondary).frame(rig.ui());
  EXPECT_EQ(rig.value, 100.0f);

  rig.h.move_to(start).press(start).frame(rig.ui());
  rig.h.move_to(start + Vec2{20, 0}).frame(rig.ui());
  rig.h.move_to(start + Vec2{50, 0}).frame(rig.ui());
  rig.h.release(start + Vec2{50, 0}).frame(rig.ui());
  // These frames would reveal an edit that starts only after the release.
  rig.frames(2);
  // Step 1 drags at 0.2 per point; a drag does not leave the field editing.
  EXPECT_FLOAT_EQ(rig.value, 110.0f);
  EXPECT_NE(rig.h.last().access_of(rig.r.id)->info.role, WidgetRole::TextEdit);
}
