/*
 * Drives a slider with synthetic pointer and key input and checks the value it writes, its
 * response flags, its focus and its size. Rig owns the harness and the slider's settings; its ui()
 * closure rebuilds the slider from those fields on each frame and stores the response. A test
 * therefore edits fields, runs a first frame to lay the slider out, queues input on the harness
 * and runs another frame before it looks at the value. The value carries over between frames, so
 * the order of the inputs matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wenlo_kit/components/slider.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

// A slider in a column of a given width; the track is 12 px shorter than the slider.
struct Rig {
  Harness h;
  float value = 0.5f;
  float min = 0.0f;
  float max = 1.0f;
  std::optional<float> width = 212.0f;
  std::optional<float> default_value;
  float column = 1280.0f;
  Response r;

  Rig() { theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), h.ctx()); }
  // The closure captures this and reads the fields when the frame runs, so a change to a field
  // shows in the next frame. It must not outlive the Rig.
  Harness::UiFn ui() {
    return [this](Ui& root) {
      UiBuilder b;
      b.max_rect = Rect::from_min_size({0, 0}, {column, 200});
      Ui col(root, b);
      r = slider::show(Slider{.default_value = default_value, .width = width, .id_source = "sens", .value = value,
                              .label = "Onset Sensitivity", .min = min, .max = max},
                       col);
    };
  }
  void frame() { h.frame(ui()); }
  // Maps a fraction to a point on the track of the default 212 px slider: 6 px of inset on both
  // sides leaves 200 px. For example 0.25 gives x = 6 + 50 = 56. With another width the result no
  // longer matches the track.
  Vec2 track(float f) const { return {6 + 200 * f, 28}; }
};

}  // namespace

TEST(Slider, ClicksSetTheValueAlongTheTrack) {
  // The range is 0.1 to 1, a span of 0.9. A click at 106 is (106 - 6) / 200 = 0.5 of the track, so
  // 0.1 + 0.45 = 0.55. The points 210 and 1 lie beyond the track's ends and clamp to the limits.
  struct Case {
    float x;
    float value;
  } cases[] = {{6, 0.1f}, {106, 0.55f}, {210, 1.0f}, {1, 0.1f}};
  for (const auto& c : cases) {
    Rig rig;
    rig.min = 0.1f;
    rig.frame();
    rig.h.click({c.x, 28}).frame(rig.ui());
    EXPECT_EQ(rig.value, c.value) << c.x;
    EXPECT_TRUE(rig.r.changed());
    // A frame without input must clear changed(), or callers would handle the same change twice.
    rig.frame();
    EXPECT_FALSE(rig.r.changed());
  }
}

TEST(Slider, ShiftDragMovesFifteenPercentOfTheSpanPerTrack) {
  Rig rig;
  rig.frame();
  const Vec2 start = rig.track(0.25f);
  rig.h.hold_modifiers(Modifiers::shift_only());
  rig.h.move_to(start).press(start).frame(rig.ui());
  for (int dx : {20, 40, 60, 80, 100}) rig.h.move_to(start + Vec2{float(dx), 0}).frame(rig.ui());
  rig.h.release(start + Vec2{100, 0}).frame(rig.ui());
  // The press at 0.25 does not move the value, which starts from 0.5. The drag covers 100 of 200
  // px, half the track, and half of 15 percent is 0.075, giving 0.575.
  EXPECT_NEAR(rig.value, 0.575f, 1e-6);
  // Without Shift the knob follows the pointer.
  rig.h.hold_modifiers({});
  rig.h.move_to(start).press(start).frame(rig.ui());
  rig.h.move_to(start + Vec2{50, 0}).frame(rig.ui());
  EXPECT_TRUE(rig.r.dragged());
  // The pointer is at 0.25 of the track plus 50 / 200, so the value is 0.5 whatever the earlier
  // drag left behind.
  EXPECT_EQ(rig.value, 0.5f);
  rig.h.release(start + Vec2{50, 0}).frame(rig.ui());
}

TEST(Slider, DoubleClickRestoresTheDefault) {
  for (std::optional<float> def : {std::optional<float>(0.75f), std::optional<float>()}) {
    Rig rig;
    rig.default_value = def;
    rig.frame();
    // The first click sets 0.2 as usual. No time is added before the second, so the pair counts as
    // a double click; without a default it just sets 0.2 again.
    rig.h.click(rig.track(0.2f)).frame(rig.ui());
    rig.h.click(rig.track(0.2f)).frame(rig.ui());
    EXPECT_FLOAT_EQ(rig.value, def ? 0.75f : 0.2f);
  }
}

TEST(Slider, KeysStepFractionsOfTheSpan) {
  // The span is 1, so the steps read directly: 0.01 for an arrow, 0.002 for an arrow with Shift
  // and 0.05 for a page key.
  struct Case {
    Key key;
    Modifiers mods;
    float value;
  } cases[] = {
      {Key::ArrowRight, {}, 0.51f}, {Key::ArrowRight, Modifiers::shift_only(), 0.502f}, {Key::PageDown, {}, 0.45f},
      {Key::Home, {}, 0.0f},        {Key::End, {}, 1.0f},                               {Key::ArrowDown, {}, 0.49f},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.frame();
    // The click gives the slider keyboard focus, and its place at mid-track sets the 0.5 the
    // expected values start from.
    rig.h.click(rig.track(0.5f)).frame(rig.ui());
    ASSERT_EQ(rig.value, 0.5f);
    rig.h.hold_modifiers(c.mods).tap(c.key, c.mods).frame(rig.ui());
    EXPECT_FLOAT_EQ(rig.value, c.value) << key_name(c.key);
    EXPECT_TRUE(rig.r.changed());
    // The arrows stay with the slider.
    EXPECT_EQ(rig.h.frame(rig.ui()).focused, rig.r.id);
  }
}

TEST(Slider, WidthFollowsTheColumnWithAFloor) {
  // A requested width is capped by the column (600 becomes 300) and has a floor of 96 (50 becomes
  // 96). A missing or NaN width takes the whole column.
  struct Case {
    std::optional<float> width;
    float column;
    float expected;
  } cases[] = {{600, 300, 300}, {50, 300, 96}, {std::nullopt, 250, 250}, {std::numeric_limits<float>::quiet_NaN(), 180, 180}};
  for (const auto& c : cases) {
    Rig rig;
    rig.width = c.width;
    rig.column = c.column;
    rig.frame();
    EXPECT_EQ(rig.r.rect.width(), c.expected);
    EXPECT_EQ(rig.r.rect.height(), 38);
  }
}

TEST(Slider, StoredNaNIsShownAsZeroAndLeftAlone) {
  Rig rig;
  rig.value = std::numeric_limits<float>::quiet_NaN();
  // Several frames are run because writing back a cleaned value on any of them would lose the
  // caller's NaN.
  const auto& f = rig.h.frames(3, rig.ui());
  EXPECT_TRUE(std::isnan(rig.value));
  const auto* rec = f.access_labelled("Onset Sensitivity");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->info.value, 0.0);
  EXPECT_TRUE(rec->info.enabled);
}

TEST(Slider, AbsentRangeOnlyHovers) {
  Rig rig;
  // A minimum above the maximum counts as no range: neither the click nor End may change the
  // value, and the slider does not take focus.
  rig.min = 1;
  rig.max = 0;
  rig.value = 0.4f;
  rig.frame();
  rig.h.click(rig.track(0.9f)).frame(rig.ui());
  const auto& f = rig.h.tap(Key::End).frame(rig.ui());
  EXPECT_EQ(rig.value, 0.4f);
  EXPECT_FALSE(f.access_labelled("Onset Sensitivity")->info.enabled);
  EXPECT_NE(f.focused, rig.r.id);
}
