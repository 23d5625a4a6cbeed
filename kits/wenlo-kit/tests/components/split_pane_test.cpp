/*
 * Places a split pane in a box at (10, 10) and checks how the stored size is clamped, defaulted,
 * dragged and reset. Rig holds the split, the box and the size, and show() writes the corrected
 * size back into that same field, so one frame's result is the next frame's input. The pane
 * closures record the rects they were given. Pointer positions are worked out from the box origin,
 * the pane size and the 8 px handle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wenlo_kit/components/split_pane.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

// A split over a fixed box of the root ui; the panes report the rects they got.
struct Rig {
  Harness h;
  SplitPane split{.id_source = "split"};
  Vec2 box{400, 300};
  float size = 200;
  Rect primary;
  Rect secondary;
  Rect space;

  Rig() { theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true), h.ctx()); }
  Harness::UiFn ui() {
    return [this](Ui& root) {
      UiBuilder b;
      b.max_rect = Rect::from_min_size({10, 10}, box);
      Ui area(root, b);
      split_pane::show(split, area, size, [&](Ui& p) { primary = p.max_rect(); },
                       [&](Ui& s) { secondary = s.max_rect(); });
      // Read after show(), so it covers the space the split really took, which can exceed the box.
      space = area.min_rect();
    };
  }
  void frame() { h.frame(ui()); }
};

}  // namespace

TEST(SplitPane, SizeIsClampedToWhatBothPanesNeed) {
  // The handle takes 8 px, so a 400 px box leaves 392. The secondary needs 160, which caps the
  // primary at 232, and the primary needs at least 140. A 200 px box leaves 192, less than 140 +
  // 160, so the stored size no longer matters.
  struct Case {
    float width;
    float stored;
    float size;
  } cases[] = {
      {400, 300, 232}, {400, 100, 140}, {400, 180, 180},
      // Too narrow for both minimums: each gets half of the 192 px.
      {200, 150, 96},  {200, 10, 96},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.split.side = SplitSide::Left;
    rig.box = {c.width, 300};
    rig.size = c.stored;
    rig.frame();
    EXPECT_EQ(rig.size, c.size) << c.width << " " << c.stored;
    EXPECT_EQ(rig.primary.width(), c.size);
    EXPECT_EQ(rig.secondary.width(), c.width - 8 - c.size);
  }
}

TEST(SplitPane, ANonFiniteSizeStartsAtTheDefault) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Rig rig;
    rig.box = {300, 600};
    rig.size = bad;
    rig.frame();
    // The 600 px height leaves room for 240, so the default is seen without clamping.
    EXPECT_EQ(rig.size, 240);
  }
}

TEST(SplitPane, RightHandleDraggedLeftGrowsThePrimary) {
  Rig rig;
  rig.split.side = SplitSide::Right;
  rig.box = {600, 300};
  rig.frame();
  ASSERT_EQ(rig.size, 200);
  // The primary is on the right, so its left edge is at 610 - 200 = 410 and the middle of the
  // handle 4 px before that, at 406.
  const Vec2 grip{10 + 600 - 200 - 4, 160};
  rig.h.move_to(grip).press(grip).frame(rig.ui());
  rig.h.move_to(grip - Vec2{7, 0}).frame(rig.ui());
  rig.h.move_to(grip - Vec2{10, 0}).frame(rig.ui());
  rig.h.release(grip - Vec2{10, 0}).frame(rig.ui());
  // Both moves are measured from the press, so the total is 10 px and not 7 + 10. Dragging left
  // adds to a right-hand primary: 200 + 10.
  EXPECT_EQ(rig.size, 210);
  EXPECT_EQ(rig.h.last().output.cursor, CursorIcon::ResizeHorizontal);
}

TEST(SplitPane, DoubleClickRestoresTheDefault) {
  Rig rig;
  rig.box = {300, 600};
  rig.size = 400;
  rig.frame();
  // Here the primary lies above the handle: the box starts at y = 10, the pane is 400 high and the
  // handle's middle is 4 further, at 414.
  const Vec2 grip{160, 10 + 400 + 4};
  rig.h.click(grip).frame(rig.ui());
  // A single click must leave the size alone; the second one completes the double click.
  EXPECT_EQ(rig.size, 400);
  rig.h.click(grip).frame(rig.ui());
  EXPECT_EQ(rig.size, 240);
}

TEST(SplitPane, BuildersAndTheSmallestSpace) {
  SplitPane s;
  // Finite values below the floors are raised, 30 to 48 and 20 to 40. NaN leaves the minimum at
  // 140, and the infinity below leaves the earlier 48 in place.
  s.default_primary(30).min_panes(std::numeric_limits<float>::quiet_NaN(), 20);
  EXPECT_EQ(s.default_primary_size, 48);
  EXPECT_EQ(s.min_primary, 140);
  EXPECT_EQ(s.min_secondary, 40);
  s.default_primary(std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.default_primary_size, 48);

  Rig rig;
  // A box smaller than 96 by 64 is not honoured: the split takes that much space anyway.
  rig.box = {50, 30};
  rig.frame();
  EXPECT_EQ(rig.space.width(), 96);
  EXPECT_EQ(rig.space.height(), 64);
}
