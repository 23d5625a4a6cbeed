// The bars a score is charted in (pickup, bar 1, none after the last hit) and how lines break
// where notes need the room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvane_engine/layout/score_layout.hpp"

using namespace tolvane_engine;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

namespace {

DrumScoreEvent hit(std::uint64_t ms, DrumKitPiece piece = DrumKitPiece::Snare,
                   DrumArticulation art = DrumArticulation::Normal) {
  DrumScoreEvent e;
  e.id = "h" + std::to_string(ms) + std::string(score_core::to_string(piece));
  e.timestamp_ms = ms;
  e.piece = piece;
  e.articulation = art;
  return e;
}

// 4/4 at 120 BPM: 500 ms beats, 2000 ms bars.
DrumScore score_with(std::uint64_t bar_one, std::vector<std::uint64_t> hits, std::uint64_t duration = 0) {
  DrumScore s;
  s.bar_one_ms = bar_one;
  s.duration_ms = duration;
  for (auto t : hits) s.events.push_back(hit(t));
  s.normalize();
  return s;
}

// Sixteenth hi-hats with ghost snares between the backbeats, kick on one and three.
DrumScore sixteenths_with_ghosts(std::uint64_t bars) {
  DrumScore s;
  for (std::uint64_t b = 0; b < bars; ++b) {
    const std::uint64_t t0 = b * 2000;
    for (std::uint64_t k = 0; k < 16; ++k) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::ClosedHat));
    for (std::uint64_t k : {4u, 12u}) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Snare, DrumArticulation::Accent));
    for (std::uint64_t k : {3u, 6u, 7u, 9u, 15u}) {
      s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Snare, DrumArticulation::Ghost));
    }
    for (std::uint64_t k : {0u, 8u, 10u}) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Kick));
  }
  s.normalize();
  return s;
}

}  // namespace

TEST(ChartMeasures, FromThePickupToTheLastBarThatHoldsAHit) {
  struct Case {
    const char* name;
    DrumScore score;
    std::vector<std::int64_t> bars;
    double first_start, first_end;
    std::uint32_t first_ticks;
    std::vector<std::size_t> events;  // per bar
  };
  DrumScore compound = score_with(1500, {1250, 1500, 2250});
  compound.time_signature = {6, 8};
  compound.normalize();
  const Case cases[] = {
      {"bar one at the start", score_with(0, {0, 2100}), {1, 2}, 0.0, 2000.0, 0, {1, 1}},
      {"silence before bar one is no bar", score_with(1500, {1500, 3600}), {1, 2}, 1500.0, 3500.0, 0, {1, 1}},
      {"a one-beat pickup", score_with(2000, {1500, 1625, 1750, 1875, 2000}), {0, 1}, 1500.0, 2000.0, 24, {4, 1}},
      {"a pickup begins on the beat of its first hit", score_with(2000, {1250, 2000}), {0, 1}, 1000.0, 2000.0, 48,
       {1, 1}},
      {"less than half a slot early is bar one", score_with(2000, {1950, 2500}), {1}, 2000.0, 4000.0, 0, {2}},
      {"the audio's tail gives no bars", score_with(0, {0, 3000}, 20000), {1, 2}, 0.0, 2000.0, 0, {1, 1}},
      {"without hits, the duration's bars", score_with(0, {}, 6000), {1, 2, 3}, 0.0, 2000.0, 0, {0, 0, 0}},
      // 6/8 at a quarter of 500 ms: a pickup of one dotted quarter.
      {"a compound meter's pickup", compound, {0, 1}, 750.0, 1500.0, 36, {1, 2}},
  };
  for (const Case& c : cases) {
    const Chart chart = chart_measures(c.score, 3, 100);
    std::vector<std::int64_t> bars;
    std::vector<std::size_t> events;
    for (const auto& m : chart.measures) {
      bars.push_back(m.bar);
      events.push_back(m.end_event - m.first_event);
    }
    EXPECT_EQ(bars, c.bars) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_EQ(chart.spanned, c.bars.size()) << c.name;
    ASSERT_FALSE(chart.measures.empty());
    EXPECT_DOUBLE_EQ(chart.measures[0].start_ms, c.first_start) << c.name;
    EXPECT_DOUBLE_EQ(chart.measures[0].end_ms, c.first_end) << c.name;
    EXPECT_EQ(chart.measures[0].ticks, c.first_ticks) << c.name;
  }
}

TEST(LayoutScore, APickupIsAnUnnumberedPartialMeasureBeforeBarOne) {
  const auto layout = layout_score(score_with(2000, {1500, 1625, 1750, 1875, 2000, 3000, 4000}), {});
  ASSERT_EQ(layout.measures.size(), 3u);
  EXPECT_EQ(layout.bar_one_ms, 2000u);
  const auto& pickup = layout.measures[0];
  const auto& one = layout.measures[1];
  EXPECT_EQ(pickup.number, 0u);
  EXPECT_EQ(one.number, 1u);
  EXPECT_EQ(layout.measures[2].number, 2u);
  EXPECT_TRUE(pickup.first_of_score && pickup.first_in_system);
  EXPECT_FALSE(one.first_of_score);
  // One beat of four: narrower than bar 1 though it carries the clef and time signature.
  EXPECT_LT(pickup.x_end - pickup.x_start, one.x_end - one.x_start);
  ASSERT_EQ(pickup.beat_x.size(), 2u);
  EXPECT_EQ(pickup.notes.size(), 4u);
  EXPECT_TRUE(pickup.rests.empty());
  // Times map into the measure that holds them, the pickup's from its own start.
  struct Case {
    double ms;
    std::uint64_t measure;
    float x;
  };
  const Case cases[] = {
      {0.0, 0, pickup.content_left},
      {1500.0, 0, pickup.content_left},
      {1750.0, 0, pickup.content_left + 0.5f * (pickup.content_right - pickup.content_left)},
      {2000.0, 1, one.content_left},
      {3000.0, 1, one.beat_x[2]},
  };
  for (const Case& c : cases) {
    const auto at = layout.x_at_time(c.ms);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->measure, c.measure) << c.ms;
    EXPECT_NEAR(at->x, c.x, 1e-3f) << c.ms;
    EXPECT_NEAR(measure_time_at(layout.measures[at->measure], at->x), std::max(c.ms, 1500.0), 1e-3) << c.ms;
  }
}

TEST(LayoutScore, DenseBarsTakeFewerALineAndNeverCollide) {
  const DrumScore dense = sixteenths_with_ghosts(8);
  struct Case {
    float page_width;
    float scale;
  };
  for (const Case& c : {Case{960.0f, 1.0f}, Case{1400.0f, 1.0f}, Case{960.0f, 1.6f}, Case{2800.0f, 0.7f}}) {
    const auto layout = layout_score(dense, ScoreLayoutMetrics::create(c.page_width, c.scale, 3));
    EXPECT_EQ(layout_collisions(layout), 0u) << c.page_width << " at " << c.scale;
    // A line holds what fits, never a measure whose notes crowd.
    for (const auto& m : layout.measures) {
      const auto& s = layout.systems[m.system];
      EXPECT_LE(m.x_end, s.left + layout.page_width - 2.0f * layout.metrics.side_margin + 1e-3f);
    }
  }
  // Where quarter notes fit four a line, the sixteenths with ghosts fit two.
  DrumScore quarters;
  for (std::uint64_t t = 0; t < 16000; t += 500) quarters.events.push_back(hit(t));
  const auto metrics = ScoreLayoutMetrics::create(960.0f, 1.0f, 3);
  EXPECT_EQ(layout_score(quarters, metrics).systems[0].end_measure, 4u);
  const auto packed = layout_score(dense, metrics);
  EXPECT_EQ(packed.systems[0].end_measure, 2u);
}

TEST(LayoutCollisions, CountsOnsetsOfOneVoiceCloserThanTheEngravingMinimum) {
  // Thirty-second ghost notes at the narrowest page and the largest zoom: a bar wider than any
  // line stands alone and is squeezed.
  DrumScore s;
  for (std::uint64_t k = 0; k < 32; ++k) s.events.push_back(hit(k * 62 + k / 2, DrumKitPiece::Snare, DrumArticulation::Ghost));
  s.normalize();
  const auto layout = layout_score(s, ScoreLayoutMetrics::create(460.0f, 1.8f, 5));
  EXPECT_EQ(layout.systems.size(), 1u);
  EXPECT_EQ(layout_collisions(layout), 31u);
  // The feet are a voice of their own: two kicks a sixteenth apart get their room.
  DrumScore apart = score_with(0, {0, 500, 1000, 1500});
  apart.events.push_back(hit(0, DrumKitPiece::Kick));
  apart.events.push_back(hit(125, DrumKitPiece::Kick));
  apart.normalize();
  EXPECT_EQ(layout_collisions(layout_score(apart, {})), 0u);
}

TEST(BreakLines, FillsLinesByTheirNarrowestWidths) {
  struct Case {
    const char* name;
    std::vector<LineMeasure> measures;
    std::uint64_t cap;
    std::vector<std::uint64_t> starts;
    std::vector<float> widths;
  };
  const auto bars = [](std::size_t n, float content) { return std::vector<LineMeasure>(n, LineMeasure{1.0f, content}); };
  const Case cases[] = {
      {"four light bars share a line", bars(4, 10.0f), 4, {0}, {100, 100, 100, 100}},
      // The cap ends a line; the last takes a bar from the one before rather than stand alone,
      // and is as dense as it.
      {"the cap ends a line", bars(5, 10.0f), 4, {0, 3}, {133.3f, 133.3f, 133.3f, 133.3f, 133.3f}},
      {"two lines share", bars(9, 10.0f), 4, {0, 4, 7}, {100, 100, 100, 100, 133.3f, 133.3f, 133.3f, 133.3f, 133.3f}},
      // 150 each: two fit in 400, the last line keeps the first's density.
      {"dense bars take fewer", bars(3, 150.0f), 4, {0, 2}, {200, 200, 200}},
      {"a bar wider than a line stands alone", bars(2, 500.0f), 4, {0, 1}, {400, 400}},
      // A pickup weighs a quarter; a dense bar takes what it needs, the others share the rest.
      {"shares by weight above the narrowest", {{0.25f, 10.0f}, {1.0f, 250.0f}, {1.0f, 10.0f}}, 4, {0},
       {30, 250, 120}},
  };
  for (const Case& c : cases) {
    LineStyle style;
    style.usable = 400.0f;
    style.cap = c.cap;
    const LinePlan plan = break_lines(c.measures, style);
    EXPECT_EQ(plan.starts, c.starts) << c.name;
    ASSERT_EQ(plan.x_end.size(), c.widths.size()) << c.name;
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_NEAR(plan.x_end[i] - plan.x_start[i], c.widths[i], 0.5f) << c.name << " measure " << i;
    }
  }
}
