/*
 * Clicks, holds and presses keys on a toggle and checks the bound value, the response and the knob
 * that gets painted. The value is a local variable that the toggle changes in place, and the same
 * ui closure is run again for each frame so that animation and focus carry over. Tests first run a
 * frame to learn the toggle's rect, then aim the pointer at its centre. Reduced motion is switched
 * on where a jump, and not a gradual move, is wanted.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/toggle.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

ThemeKey key(bool reduced_motion) {
  return make_theme_key(KitAccent::Blue, ThemePreference::Dark, reduced_motion, false);
}

// The knob is the last white circle painted.
const CircleShape* knob(const wenlo_kit_testing::FrameRecord& f) {
  // The match is on plain white, so a faded knob is not found. The result is null when there is no
  // match, and callers use it without checking.
  const CircleShape* k = nullptr;
  for (const auto* c : f.shapes<CircleShape>()) {
    if (c->fill == Color32::white()) k = c;
  }
  return k;
}

}  // namespace

TEST(Toggle, OneChangePerClickAndTheKnobTravels) {
  Harness h;
  theme::apply_key(key(false), h.ctx());
  bool on = false;
  Response r;
  auto ui = [&](Ui& root) { r = toggle::show(Toggle{.label = "Metronome", .value = on}, root); };
  h.frame(ui);
  // Knob positions are measured from this edge: 12 px in when off and 26 px in when on, a travel
  // of 14.
  const float x0 = r.rect.left();
  const Vec2 at = r.rect.center();
  h.move_to(at).frame(ui);
  auto& clicked = h.click(at).frame(ui);
  EXPECT_TRUE(on);
  EXPECT_TRUE(r.changed());
  EXPECT_FLOAT_EQ(knob(clicked)->center.x, x0 + 12);  // the move starts next frame
  const auto& next = h.frame(ui);
  // The click is reported for one frame, although the knob is still on its way.
  EXPECT_FALSE(r.changed());
  // One ordinary frame after the click, the knob must be strictly between its two ends, which
  // rules out a jump.
  EXPECT_GT(knob(next)->center.x, x0 + 12);
  EXPECT_LT(knob(next)->center.x, x0 + 26);
  // Another 0.2 s is enough for the move to finish exactly at its end.
  h.advance(0.2).frame(ui);
  EXPECT_FLOAT_EQ(knob(h.last())->center.x, x0 + 26);
  const auto* rec = h.last().access_labelled("Metronome");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->info.role, WidgetRole::Checkbox);
  EXPECT_EQ(rec->info.selected, true);
}

TEST(Toggle, ReducedMotionJumpsWithTheClick) {
  Harness h;
  const Theme t = theme::apply_key(key(true), h.ctx());
  bool on = false;
  Response r;
  auto ui = [&](Ui& root) { r = toggle::show(Toggle{.label = "", .value = on}, root); };
  h.frame(ui);
  const auto& f = h.click(r.rect.center()).frame(ui);
  EXPECT_FLOAT_EQ(knob(f)->center.x, r.rect.left() + 26);
  // The track is filled with the accent once on.
  EXPECT_EQ(f.shapes<RectShape>()[0]->fill, t.accent);
}

TEST(Toggle, KnobShrinksWhileHeld) {
  Harness h;
  // With reduced motion the radius takes its new value in the same frame, so exact sizes can be
  // compared.
  theme::apply_key(key(true), h.ctx());
  bool on = false;
  Response r;
  auto ui = [&](Ui& root) { r = toggle::show(Toggle{.label = "Separate", .value = on}, root); };
  h.frame(ui);
  const Vec2 at = r.rect.center();
  EXPECT_FLOAT_EQ(knob(h.move_to(at).frame(ui))->radius, 7);
  EXPECT_FLOAT_EQ(knob(h.press(at).frame(ui))->radius, 6);
  EXPECT_FLOAT_EQ(knob(h.frame(ui))->radius, 6);
  // The release frame flips the value but still paints the pressed radius; the knob returns to 7
  // one frame later.
  EXPECT_FLOAT_EQ(knob(h.release(at).frame(ui))->radius, 6);
  EXPECT_TRUE(on);
  EXPECT_FLOAT_EQ(knob(h.frame(ui))->radius, 7);
}

TEST(Toggle, SpaceFlipsAndIsConsumed) {
  Harness h;
  theme::apply_key(key(true), h.ctx());
  bool on = false;
  bool later_saw_space = false;
  Response r;
  auto ui = [&](Ui& root) {
    r = toggle::show(Toggle{.label = "Loop", .value = on}, root);
    // Read after the toggle in the same frame. The toggle has to take the key out of the input, or
    // a later handler would act on the same Space press.
    later_saw_space = root.ctx().input().key_pressed(Key::Space);
  };
  h.frame(ui);
  h.click(r.rect.center()).frame(ui);  // focus, and a flip
  ASSERT_TRUE(on);
  h.tap(Key::Space).frame(ui);
  EXPECT_FALSE(on);
  EXPECT_TRUE(r.changed());
  EXPECT_FALSE(later_saw_space);
}

TEST(Toggle, WidthWithAndWithoutLabel) {
  Harness h;
  theme::apply_key(key(false), h.ctx());
  bool on = false;
  // An empty label and a hidden one must take the same space: the bare switch of 38 px and no
  // text.
  struct Case {
    const char* label;
    bool show_label;
    bool wide;
  } cases[] = {{"", true, false}, {"Click", false, false}, {"Click", true, true}};
  for (const auto& c : cases) {
    Response r;
    const auto& f = h.frame([&](Ui& root) {
      r = toggle::show(Toggle{.label = c.label, .value = on, .show_label = c.show_label}, root);
    });
    if (c.wide) {
      ASSERT_FALSE(f.shapes<TextShape>().empty());
      // The 49 is the switch's 38 px plus 11 px between and around the parts, added to the
      // measured text width.
      EXPECT_FLOAT_EQ(r.rect.width(), f.shapes<TextShape>()[0]->layout->width() + 49);
    } else {
      EXPECT_FLOAT_EQ(r.rect.width(), 38);
      EXPECT_TRUE(f.shapes<TextShape>().empty());
    }
    EXPECT_FLOAT_EQ(r.rect.height(), 24);
  }
}

// A disabled toggle is dimmed, in both themes: its switch fades, its label is muted and readable.
TEST(Toggle, DisabledIsDimmedWithAReadableLabel) {
  for (ThemePreference mode : {ThemePreference::Dark, ThemePreference::Light}) {
    Harness h;
    const Theme t = theme::apply_key(make_theme_key(KitAccent::Blue, mode, false, false), h.ctx());
    bool on = true;
    const auto& f = h.frame([&](Ui& root) {
      UiBuilder b;
      b.disabled = true;
      // The disabled state comes from the enclosing scope, not from the toggle's own fields.
      root.scope_builder(b, [&](Ui& child) { toggle::show(Toggle{"Auto-scroll", on}, child); });
    });
    for (const auto* c : f.shapes<CircleShape>()) EXPECT_LT(c->fill.a, 255) << "the knob fades";
    ASSERT_EQ(f.shapes<TextShape>().size(), 1u);
    const Color32 label = f.shapes<TextShape>()[0]->color;
    EXPECT_NE(label, t.text);
    // Muted must not mean unreadable: a contrast ratio of at least 3 is required against both
    // backgrounds a toggle may sit on.
    EXPECT_GE(color::contrast_ratio(label, t.surface), 3.0f);
    EXPECT_GE(color::contrast_ratio(label, t.bg), 3.0f);
  }
}
