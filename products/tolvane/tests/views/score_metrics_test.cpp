/*
 * Checks the score's geometry without drawing a frame: page metrics from width and scale, the
 * mapping of a point to a drum piece, measure, note or time, snapping to the grid, and reuse of a
 * cached layout. The hit tests run on hand-built measures with round numbers, so the expected
 * values can be worked out by hand. The cache test lays out a real two-bar score and compares the
 * returned layouts to tell reuse from a new layout.
 */
#include <gtest/gtest.h>

#include "tolvane_views/score/score_metrics.hpp"
#include "tolvane_views/score/snap_time.hpp"
#include "views_fixture.hpp"

namespace {

using namespace tolvane_views::score;
using tolvane_engine::ScoreLayoutMetrics;

// The 80 points of content from x 10 to 90 span 2000 ms, so one point is 25 ms. The staff's bottom
// line stays at y 100 whatever the band, which is why measures in different bands can share the x
// range.
MeasureLayout measure(std::uint64_t index, float top, float bottom) {
  MeasureLayout m;
  m.index = index;
  m.top = top;
  m.bottom = bottom;
  m.staff_bottom = 100.0f;
  m.x_start = 0.0f;
  m.x_end = 100.0f;
  m.content_left = 10.0f;
  m.content_right = 90.0f;
  m.start_ms = 2000.0 * static_cast<double>(index);
  m.end_ms = m.start_ms + 2000.0;
  return m;
}

// Sets only what the nearest-note search is tested on here: an id to recognise the note by and its
// position.
LayoutNote note(std::string id, float x, float y) {
  LayoutNote n;
  n.id = std::move(id);
  n.x = x;
  n.y = y;
  return n;
}

TEST(ScoreLayoutMetrics, ClampsWidthScaleAndSizes) {
  struct Case {
    float width, scale;
    ScoreLayoutMetrics expected;
  };
  // The width is held to 460 to 2800 and the scale to 0.7 to 1.8, then each size has limits of its
  // own. At 0.7 the staff space would be 9.6 × 0.7 = 6.72 and is raised to 7.5; at 1.8 the system
  // height would be 138 × 1.8 = 248.4 and is cut to 240. The margins do not scale.
  const Case cases[] = {
      {960.0f, 1.0f, {960.0f, 1.0f, 36.0f, 28.0f, 9.6f, 138.0f, 48.0f, 3}},
      {100.0f, 0.55f, {460.0f, 0.7f, 36.0f, 28.0f, 7.5f, 112.0f, 38.0f, 3}},
      {5000.0f, 2.4f, {2800.0f, 1.8f, 36.0f, 28.0f, 17.28f, 240.0f, 86.4f, 3}},
  };
  for (const auto& c : cases) {
    const auto m = ScoreLayoutMetrics::create(c.width, c.scale, 3);
    EXPECT_FLOAT_EQ(m.page_width, c.expected.page_width);
    EXPECT_FLOAT_EQ(m.scale, c.expected.scale);
    EXPECT_FLOAT_EQ(m.staff_space, c.expected.staff_space);
    EXPECT_FLOAT_EQ(m.system_height, c.expected.system_height);
    EXPECT_FLOAT_EQ(m.staff_offset, c.expected.staff_offset);
    EXPECT_EQ(m.top_margin, 36.0f);
    EXPECT_EQ(m.side_margin, 28.0f);
  }
}

TEST(ScoreHitTests, PieceForStaffHeight) {
  const MeasureLayout m = measure(0, 0.0f, 200.0f);
  // Staff space 10: one staff position is 5 points, counted up from the bottom line at y 100.
  const auto y_of = [](float p) { return 100.0f - 5.0f * p; };
  struct Case {
    float p;
    std::optional<DrumKitPiece> current;
    DrumKitPiece expected;
  };
  using P = DrumKitPiece;
  // The current piece is favoured near a border, so a slightly shaking pointer does not flip
  // between two pieces. With none held, 8.5 already gives the closed hat; a held ride lasts
  // through 8.7 and gives way at 8.73. Both hats answer at 9, where the one already held is kept.
  const Case cases[] = {
      {4.0f, std::nullopt, P::Snare},     {5.5f, std::nullopt, P::Snare},      {6.5f, std::nullopt, P::HighTom},
      {7.5f, std::nullopt, P::Ride},      {8.5f, std::nullopt, P::ClosedHat},  {9.5f, std::nullopt, P::ClosedHat},
      {0.0f, std::nullopt, P::Kick},      {-3.0f, std::nullopt, P::PedalHat},  {9.0f, std::nullopt, P::ClosedHat},
      {8.7f, P::Ride, P::Ride},           {8.73f, P::Ride, P::ClosedHat},      {9.0f, P::OpenHat, P::OpenHat},
      {9.8f, P::OpenHat, P::Crash},       {9.0f, P::ClosedHat, P::ClosedHat},  {3.2f, P::LowTom, P::LowTom},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(piece_for_staff_y(m, y_of(c.p), c.current, 10.0f), c.expected)
        << "p " << c.p << " current " << (c.current ? static_cast<int>(*c.current) : -1);
  }
  EXPECT_FLOAT_EQ(staff_position_y(m, 10, 10.0f), 50.0f);
  // Positions below the bottom line are negative: 100 + 2 × 5 = 110.
  EXPECT_FLOAT_EQ(staff_position_y(m, -2, 10.0f), 110.0f);
}

TEST(ScoreHitTests, HalfOpenMeasureBandsClosedNoteBands) {
  ScoreLayout layout;
  // Two stacked systems that meet at y 100. The pointers compared below point into this vector, so
  // it must not be resized afterwards.
  layout.measures = {measure(0, 0.0f, 100.0f), measure(1, 100.0f, 200.0f)};
  layout.measures[0].notes = {note("a", 50.0f, 95.0f)};
  layout.measures[1].notes = {note("b", 50.0f, 105.0f), note("c", 80.0f, 150.0f)};

  // On the boundary: the lower system's measure, but the notes of both systems; a and b are
  // equally near and a comes first.
  EXPECT_EQ(measure_at_point(layout, 50.0f, 100.0f), &layout.measures[1]);
  EXPECT_EQ(measure_at_point(layout, 50.0f, 99.9f), &layout.measures[0]);
  ASSERT_NE(note_at_point(layout, 50.0f, 100.0f, 10.0f), nullptr);
  // Both notes are 5 points away, and the earlier one in layout order wins the tie.
  EXPECT_EQ(note_at_point(layout, 50.0f, 100.0f, 10.0f)->id, "a");
  EXPECT_EQ(note_at_point(layout, 50.0f, 104.0f, 10.0f)->id, "b");
  // Reach: 1.15 staff spaces, at least 9.5.
  EXPECT_EQ(note_at_point(layout, 80.0f, 161.5f, 10.0f)->id, "c");
  // The reach is 1.15 × 10 = 11.5, so from y 150 it ends at 161.5. With a staff space of 5 it
  // would be 5.75, and the floor of 9.5 moves the end to 159.5.
  EXPECT_EQ(note_at_point(layout, 80.0f, 161.6f, 10.0f), nullptr);
  EXPECT_EQ(note_at_point(layout, 80.0f, 159.5f, 5.0f)->id, "c");
  EXPECT_EQ(note_at_point(layout, 80.0f, 159.6f, 5.0f), nullptr);
  // Bar lines belong to the measure; outside every band there is none.
  EXPECT_EQ(measure_at_point(layout, 100.0f, 50.0f), &layout.measures[0]);
  EXPECT_EQ(measure_at_point(layout, 100.1f, 50.0f), nullptr);
  EXPECT_EQ(measure_at_point(layout, 50.0f, 200.0f), nullptr);
}

TEST(ScoreHitTests, TimeAtXStaysInItsMeasure) {
  ScoreLayout layout;
  layout.measure_duration_ms = 2000.0;
  layout.grid_duration_ms = 125.0;
  layout.measures = {measure(0, 0.0f, 100.0f), measure(1, 100.0f, 200.0f)};
  const MeasureLayout& m = layout.measures[1];
  struct Case {
    float x;
    bool snap;
    std::uint64_t expected;
  };
  // At x 51 the time is 2000 + 41 × 25 = 3025, which snaps back to 3000; at x 54 it is 3100, which
  // snaps on to 3125. Points left of the content give the measure's start. At 89.9 the time of
  // 3997.5 would snap to 4000, which already belongs to the next measure, so 3999 is returned.
  const Case cases[] = {
      {10.0f, false, 2000}, {0.0f, false, 2000},  {50.0f, false, 3000}, {51.0f, false, 3025},
      {51.0f, true, 3000},  {54.0f, true, 3125},  // 3100 snaps to the next sixteenth
      {90.0f, false, 3999}, {500.0f, false, 3999}, {89.9f, true, 3999},  // never the next measure
  };
  for (const auto& c : cases) EXPECT_EQ(time_at_x(layout, m, c.x, c.snap), c.expected) << c.x << " " << c.snap;

  // A 100 s measure: 0.9999 of it is start + 99,990.
  layout.measure_duration_ms = 100000.0;
  MeasureLayout longm = measure(0, 0.0f, 100.0f);
  longm.end_ms = 100000.0;
  EXPECT_EQ(time_at_x(layout, longm, 300.0f, false), 99990u);
}

TEST(ScoreHitTests, SnapTime) {
  struct Case {
    double t, step, start, end;
    std::uint64_t expected;
  };
  // The result stays from start up to end - 1, so a snapped hit cannot leave its measure: 1500
  // lies before the start and becomes 2000. A step of 0 is raised to 1 ms, which leaves 2500 as it
  // is.
  const Case cases[] = {
      {3990.0, 125.0, 2000.0, 4000.0, 3999},  // rounds up to the end: pulled back to end - 1
      {2062.5, 125.0, 2000.0, 4000.0, 2125},  // halves away from zero
      {2062.4, 125.0, 2000.0, 4000.0, 2000},
      {1500.0, 125.0, 2000.0, 4000.0, 2000},
      {2500.0, 125.0, 2000.0, 2000.0, 2000},  // end <= start: start
      {2500.0, 0.0, 2000.0, 4000.0, 2500},    // step at least 1 ms
      {-50.0, 100.0, -200.0, 4000.0, 0},      // negative becomes 0
  };
  for (const auto& c : cases) EXPECT_EQ(snap_time(c.t, c.step, c.start, c.end), c.expected) << c.t;
}

TEST(ScoreLayoutCache, ReusedUntilAKeyChanges) {
  const score_core::DrumScore score = views_test::two_bar_score();
  tolvane_app_core::LayoutCache cache;
  LayoutRequest r{900.0f, 1000, tolvane_app_core::QuantizeGrid::Sixteenth, 7};
  const auto first = cached_layout(cache, score, r);
  EXPECT_EQ(cached_layout(cache, score, r), first);
  // Widths that round alike share a layout; widths below 420 and above 2600 too.
  r.available_width = 900.3f;
  EXPECT_EQ(cached_layout(cache, score, r), first);
  r.available_width = 100.0f;
  const auto narrow = cached_layout(cache, score, r);
  // The request's width is first raised to 420 and the page metrics then raise it to 460, which is
  // why 100 and 300 share a layout. At the wide end the request's own 2600 applies before the
  // metrics' 2800.
  EXPECT_FLOAT_EQ(narrow->page_width, 460.0f);
  r.available_width = 300.0f;
  EXPECT_EQ(cached_layout(cache, score, r), narrow);
  r.available_width = 4000.0f;
  EXPECT_FLOAT_EQ(cached_layout(cache, score, r)->page_width, 2600.0f);

  const auto changed = [&](auto edit) {
    LayoutRequest next = r;
    edit(next);
    // Asks for r first, so each edit is compared with r's layout and not with what the previous
    // edit left in the cache.
    const auto before = cached_layout(cache, score, r);
    const auto after = cached_layout(cache, score, next);
    return before != after;
  };
  EXPECT_TRUE(changed([](LayoutRequest& x) { x.revision = 8; }));
  EXPECT_TRUE(changed([](LayoutRequest& x) { x.grid_index = tolvane_app_core::QuantizeGrid::Eighth; }));
  EXPECT_TRUE(changed([](LayoutRequest& x) { x.zoom = 1250; }));
  // A revision only has to differ to force a new layout; going down from 7 counts as well.
  EXPECT_TRUE(changed([](LayoutRequest& x) { x.revision = -1; }));
  // 550 and 700 lay out alike, as do 1800 and 2400.
  r.zoom = 550;
  // Compares the metrics and not the layouts, because zoom is itself a key. In thousandths, 550 is
  // raised to the scale floor of 0.7 and 2400 is cut to 1.8.
  const auto small = cached_layout(cache, score, r);
  r.zoom = 700;
  EXPECT_EQ(cached_layout(cache, score, r)->metrics, small->metrics);
  r.zoom = 1800;
  const auto big = cached_layout(cache, score, r);
  r.zoom = 2400;
  EXPECT_EQ(cached_layout(cache, score, r)->metrics, big->metrics);
  // A reset cache (no grid) lays out again.
  const auto kept = cached_layout(cache, score, r);
  // The request stays the same here, so only the cleared key can cause the new layout.
  cache.grid_index = std::nullopt;
  EXPECT_NE(cached_layout(cache, score, r), kept);
}

}  // namespace
