#include <gtest/gtest.h>

#include <cmath>

#include "tolvane_views/piece_color.hpp"
#include "tolvane_views/score/snap_time.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "tolvane_views/workspace/gridinput.hpp"
#include "views_fixture.hpp"

namespace {

using namespace views_test;
using namespace tolvane_views;

TEST(GridTiming, BarWidthClampsOrFillsTheView) {
  struct Case {
    std::uint64_t bars;
    float region_width, zoom;
    float bar_width;
    bool scrollable;
  };
  // view width = region − 126 (at least 220); bars fill it less the 8-point inset of the time axis.
  const Case cases[] = {
      {8, 1000.0f, 1.0f, 156.0f, true},        // 874 / 8 < 156
      {8, 1000.0f, 0.5f, 108.25f, false},      // 92 from the zoom, but the view fills at 108.25
      {32, 1000.0f, 0.5f, 92.0f, true},        // never narrower than 92
      {32, 1000.0f, 2.5f, 320.0f, true},       // never wider than 320 from zooming
      {2, 1000.0f, 2.5f, 433.0f, false},       // but wider to fill the view
      {1, 100.0f, 1.0f, 212.0f, false},        // the view is at least 220 wide
  };
  for (const auto& c : cases) {
    DrumScore s = DrumScore::new_empty("t", 120.0f, c.bars);
    const auto t = grid::grid_timing(s, tolvane_app_core::QuantizeGrid::Sixteenth, c.region_width, c.zoom);
    EXPECT_EQ(t.bars, c.bars);
    EXPECT_FLOAT_EQ(t.bar_width, c.bar_width) << c.bars << " bars, zoom " << c.zoom;
    EXPECT_EQ(t.scrollable, c.scrollable) << c.bars << " bars, zoom " << c.zoom;
    EXPECT_DOUBLE_EQ(t.total_ms, 2000.0 * static_cast<double>(c.bars));
  }
}

TEST(GridTiming, WholeBarsAndSnappingStep) {
  DrumScore s = DrumScore::new_empty("t", 120.0f, 1);
  s.duration_ms = 2001;  // a millisecond into the second bar
  auto t = grid::grid_timing(s, tolvane_app_core::QuantizeGrid::Sixteenth, 1000.0f, 1.0f);
  EXPECT_EQ(t.bars, 2u);
  EXPECT_DOUBLE_EQ(t.subdivision_ms, 125.0);
  const std::pair<tolvane_app_core::QuantizeGrid, std::uint64_t> steps[] = {
      {tolvane_app_core::QuantizeGrid::Quarter, 1},   {tolvane_app_core::QuantizeGrid::Eighth, 2},
      {tolvane_app_core::QuantizeGrid::EighthTriplet, 3}, {tolvane_app_core::QuantizeGrid::Sixteenth, 4},
      {tolvane_app_core::QuantizeGrid::SixteenthTriplet, 6}, {tolvane_app_core::QuantizeGrid::ThirtySecond, 8}};
  for (auto [grid, subdivisions] : steps) EXPECT_EQ(grid::grid_timing(s, grid, 1000.0f, 1.0f).subdivisions, subdivisions);
  s.duration_ms = 0;
  s.events.clear();
  EXPECT_GE(grid::grid_timing(s, tolvane_app_core::QuantizeGrid::Sixteenth, 1000.0f, 1.0f).bars, 1u);
}

TEST(GridMetrics, HeightsKeepTheirFloors) {
  struct Case {
    float region, allowance, content, strip, lane;
  };
  const Case cases[] = {
      {300.0f, 0.0f, 300.0f, 48.0f, 22.8f},
      {100.0f, 0.0f, 164.0f, 28.0f, 11.2f},   // content at least 164, strip at least 28
      {164.0f, 0.0f, 164.0f, 28.0f, 11.2f},
      {1000.0f, 0.0f, 1000.0f, 62.0f, 91.4f}, // strip at most 62
      {310.0f, 10.0f, 300.0f, 48.0f, 22.8f},  // the scroll bar's allowance comes off
  };
  for (const auto& c : cases) {
    const auto m = grid::grid_metrics(c.region, c.allowance);
    EXPECT_FLOAT_EQ(m.content_height, c.content);
    EXPECT_FLOAT_EQ(m.strip_height, c.strip);
    EXPECT_NEAR(m.lane_height, c.lane, 1e-4);
    EXPECT_GE(m.lane_height, 11.0f);
  }
}

TEST(GridZoom, ClampsAndIgnoresTinyFactors) {
  EXPECT_FLOAT_EQ(grid::zoomed(1.0f, 1.004f), 1.0f);
  EXPECT_FLOAT_EQ(grid::zoomed(1.0f, 0.996f), 1.0f);
  EXPECT_FLOAT_EQ(grid::zoomed(1.0f, 1.1f), 1.1f);
  EXPECT_FLOAT_EQ(grid::zoomed(2.4f, 2.0f), 2.5f);
  EXPECT_FLOAT_EQ(grid::zoomed(0.6f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(grid::zoomed(1.0f, std::nanf("")), 1.0f);
}

TEST(PieceColor, LightColoursFollowTheRule) {
  // (dark, light) as listed for the palette, by piece value.
  const std::array<std::array<std::uint8_t, 6>, 10> table{{
      {249, 115, 22, 189, 82, 16},   {245, 158, 11, 186, 113, 8},  {45, 212, 191, 34, 152, 145},
      {56, 189, 248, 42, 136, 188},  {148, 163, 184, 112, 117, 139}, {96, 165, 250, 72, 118, 190},
      {250, 204, 21, 190, 146, 15},  {251, 113, 133, 190, 81, 101}, {232, 121, 249, 176, 87, 189},
      {167, 139, 250, 126, 100, 190},
  }};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto piece = static_cast<DrumKitPiece>(i);
    const auto& row = table[i];
    EXPECT_EQ(piece_color(piece, true), wenlo_kit::Color32(row[0], row[1], row[2], 255)) << i;
    EXPECT_EQ(piece_color(piece, false), wenlo_kit::Color32(row[3], row[4], row[5], 255)) << i;
  }
}

TEST(SnapTime, NearestStepWithinTheGrid) {
  struct Case {
    double t, step, start, end;
    std::uint64_t want;
  };
  const Case cases[] = {
      {0.0, 125.0, 0.0, 4000.0, 0},
      {62.4, 125.0, 0.0, 4000.0, 0},
      {62.5, 125.0, 0.0, 4000.0, 125},      // halves go up
      {3990.0, 125.0, 0.0, 4000.0, 3999},   // never the grid's end
      {-50.0, 125.0, 0.0, 4000.0, 0},
      {10.4, 0.0, 0.0, 4000.0, 10},         // steps below 1 ms count as 1
      {1100.0, 125.0, 1000.0, 2000.0, 1125},// counted from start
      {500.0, 125.0, 1000.0, 1000.0, 1000}, // an empty range gives start
      {std::nan(""), 125.0, 0.0, 4000.0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(score::snap_time(c.t, c.step, c.start, c.end), c.want) << c.t;
}

TEST(Follow, HoldsThePlayheadOrBringsItBack) {
  // 20 bars of 156 = 3120 wide in a 640-point view; 40 s.
  const grid::FollowInput base{0, true, true, true, 3120.0f, 640.0f, 40000.0};
  {
    ViewsState s;
    auto in = base;
    in.position_ms = 20000;  // x = 8 + 1560 (the time axis starts 8 points in)
    EXPECT_FLOAT_EQ(*grid::follow_offset(s, in), 1568.0f - 0.28f * 640.0f);
    in.position_ms = 40000;
    EXPECT_FLOAT_EQ(*grid::follow_offset(s, in), 3128.0f - 640.0f);  // never past the end
  }
  {  // stopped: only when the position changed and left the band inside the margins (64)
    ViewsState s;
    auto in = base;
    in.playing = false;
    s.grid_scroll_x = 0.0f;
    in.position_ms = 7000;  // x = 554 < 640 − 64
    EXPECT_FALSE(grid::follow_offset(s, in));
    in.position_ms = 8000;  // x = 632 > 576
    EXPECT_FLOAT_EQ(*grid::follow_offset(s, in), 632.0f - 0.3f * 640.0f);
    EXPECT_FALSE(grid::follow_offset(s, in));  // the same position again
  }
  {  // not scrollable, auto scroll off, scrubbing: nothing, but the position is still seen
    for (int which = 0; which < 3; ++which) {
      ViewsState s;
      auto in = base;
      in.position_ms = 20000;
      if (which == 0) in.scrollable = false;
      if (which == 1) in.auto_scroll = false;
      if (which == 2) s.grid_scrubbing = true;
      EXPECT_FALSE(grid::follow_offset(s, in)) << which;
      EXPECT_EQ(s.grid_last_position, 20000u);
    }
  }
}

TEST(Follow, AUserScrollDetachesUntilPlaybackStops) {
  const grid::FollowInput playing{1000, true, true, true, 3120.0f, 640.0f, 40000.0};
  ViewsState s;
  s.grid_scroll_x = 100.0f;
  grid::after_scroll(s, {102.0f, 0.0f, false, false}, playing);  // 2 points: not yet
  EXPECT_FALSE(s.grid_follow_detached);
  grid::after_scroll(s, {104.5f, 0.0f, false, false}, playing);
  EXPECT_TRUE(s.grid_follow_detached);
  EXPECT_FALSE(grid::follow_offset(s, playing));
  auto stopped = playing;
  stopped.playing = false;
  grid::follow_offset(s, stopped);
  EXPECT_FALSE(s.grid_follow_detached);

  ViewsState followed;
  grid::after_scroll(followed, {400.0f, 0.0f, true, false}, playing);  // the follow itself moved it
  EXPECT_FALSE(followed.grid_follow_detached);
  grid::after_scroll(followed, {400.0f, 0.0f, true, true}, playing);  // a sideways wheel
  EXPECT_TRUE(followed.grid_follow_detached);

  ViewsState panned;
  panned.grid_scroll_x = 50.0f;
  EXPECT_FLOAT_EQ(*grid::after_scroll(panned, {50.0f, 80.0f, false, false}, playing), 0.0f);
  EXPECT_TRUE(panned.grid_follow_detached);
}

TEST(HitAtPointer, NearestWithinTwelvePointsEarlierOnTies) {
  DrumScore s = DrumScore::new_empty("t", 120.0f, 1);
  // 2000 ms over 200 points: 10 ms a point. Lane of snare is 6, of low tom 7; lane height 20.
  s.events = {hit("a", 1000, DrumKitPiece::Snare), hit("b", 1000, DrumKitPiece::LowTom),
              hit("c", 1200, DrumKitPiece::Snare)};
  const wenlo_kit::Rect content{{0.0f, 0.0f}, {200.0f, 300.0f}};
  const float snare_y = 20.0f + 6.5f * 20.0f, tom_y = snare_y + 20.0f;
  auto at = [&](float x, float y) {
    auto h = gridinput::hit_at_pointer(s, content, 20.0f, 20.0f, 200.0f, 2000.0, x * 10.0, x, y);
    return h ? h->id : std::string("-");
  };
  EXPECT_EQ(at(100.0f, snare_y), "a");
  EXPECT_EQ(at(88.0f, snare_y), "a");        // 12 points away
  EXPECT_EQ(at(87.5f, snare_y), "-");
  EXPECT_EQ(at(110.0f, snare_y), "a");       // halfway to c: the earlier
  EXPECT_EQ(at(110.5f, snare_y), "c");
  EXPECT_EQ(at(100.0f, snare_y + 10.0f), "a");  // between the lanes: the earlier
  EXPECT_EQ(at(100.0f, tom_y - 9.0f), "b");
  EXPECT_EQ(at(100.0f, snare_y - 12.5f), "-");
}

TEST(MovedHits, ClampToTheGridAndPickLanes) {
  DrumScore s = two_bar_score();
  HitDrag drag;
  drag.anchor_id = "k0";
  drag.items = {{"k0", 0}, {"s0", 500}};
  drag.source_piece = drag.target_piece = DrumKitPiece::Kick;
  drag.delta_ms = 3600;  // s0 would land on 4100, past the grid
  auto moves = gridinput::moved_hit_entries(drag, 4000.0, s);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0], (tolvane_app_core::HitMove{"k0", 3600, DrumKitPiece::Kick}));
  EXPECT_EQ(moves[1], (tolvane_app_core::HitMove{"s0", 3999, DrumKitPiece::Snare}));  // own piece, last millisecond
  drag.delta_ms = -900;
  EXPECT_EQ(gridinput::moved_hit_entries(drag, 4000.0, s)[0].time_ms, 0u);
  drag.target_piece = DrumKitPiece::Ride;  // a lane change moves all
  for (const auto& m : gridinput::moved_hit_entries(drag, 4000.0, s)) EXPECT_EQ(m.piece, DrumKitPiece::Ride);
  drag.items = {{"s0", 500}};
  drag.target_piece = drag.source_piece;  // one hit dragged: the target piece
  EXPECT_EQ(gridinput::moved_hit_entries(drag, 4000.0, s)[0].piece, DrumKitPiece::Kick);
}

}  // namespace
