/*
 * Tests how layout_score turns a DrumScore into systems, measures, notes and rests. Small builders
 * make a score from a duration alone or from single hits, and a page from its width; the tests
 * then read positions back from the returned layout. Measure counts, line breaks and widths come
 * first, then frames, grid and truncation, then the mapping of times and hits onto x.
 * expect_invariants holds the ordering rules that a layout without a pickup has to keep, and two
 * of the tests run it on their results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

using namespace tolvane_engine;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

namespace {

// 4/4 at 120 BPM: 2000 ms measures.
DrumScore score_of_measures(std::uint64_t measures) {
  DrumScore score;
  // With no events the duration alone sets the bar count, so 3 gives 6000 ms and three measures.
  // Zero still lays out one measure.
  score.duration_ms = measures * 2000;
  return score;
}

DrumScoreEvent hit(std::string id, std::uint64_t ms, DrumKitPiece piece = DrumKitPiece::Snare) {
  DrumScoreEvent e;
  // The id is carried through to the laid-out note, which is how the tests recognise their hit
  // afterwards.
  e.id = std::move(id);
  e.timestamp_ms = ms;
  e.piece = piece;
  return e;
}

ScoreLayoutMetrics metrics_for_width(float page_width) {
  ScoreLayoutMetrics m;
  m.page_width = page_width;
  return m;
}

void expect_invariants(const ScoreLayout& layout) {
  // A failing ASSERT returns from this helper only; the calling test carries on after it.
  ASSERT_FALSE(layout.systems.empty());
  ASSERT_FALSE(layout.measures.empty());
  // Each system has to start at the measure where the previous one ended and hold at least one, so
  // the systems cover the measures without gap or overlap.
  std::uint64_t next = 0;
  for (const auto& sys : layout.systems) {
    EXPECT_EQ(sys.first_measure, next);
    ASSERT_GT(sys.end_measure, sys.first_measure);
    next = sys.end_measure;
    float x = layout.metrics.side_margin;
    for (std::uint64_t i = sys.first_measure; i < sys.end_measure; ++i) {
      const auto& m = layout.measures[i];
      EXPECT_EQ(m.system, sys.index);
      EXPECT_EQ(m.index, i);
      // This holds only for scores that start at bar 1. A pickup is numbered 0 and would shift
      // every number by one.
      EXPECT_EQ(m.number, i + 1);
      // Measures of a system abut: the first starts at the side margin and each later one at the
      // x_end of its neighbour.
      EXPECT_FLOAT_EQ(m.x_start, x);
      EXPECT_GE(m.content_right, m.content_left + 8.0f - 1e-3f);
      x = m.x_end;
    }
  }
  EXPECT_EQ(next, layout.measures.size());
}

}  // namespace

TEST(LayoutScore, MeasuresPerSystemFollowPageWidth) {
  struct Case {
    const char* name;
    float page_width;
    float scale;
    std::uint64_t measures;
    std::vector<std::uint64_t> per_system;
  };
  // The last line avoids holding a single bar where the line before can spare one: five bars give
  // 3 and 2 instead of 4 and 1, nine give 4, 3, 2 instead of 4, 4, 1. A line of one or two gives
  // nothing up, since that would only move the lone bar or leave none.
  const Case cases[] = {
      {"narrow page still one per system", 300.0f, 1.0f, 2, {1, 1}},
      {"960 points, four a line, the last takes one", 960.0f, 1.0f, 5, {3, 2}},
      {"very wide page caps at four, no lone last measure", 2800.0f, 0.7f, 9, {4, 3, 2}},
      {"zoomed in", 960.0f, 1.8f, 3, {2, 1}},
      {"empty score", 960.0f, 1.0f, 0, {1}},
  };
  for (const Case& c : cases) {
    ScoreLayoutMetrics m = metrics_for_width(c.page_width);
    m.scale = c.scale;
    const auto layout = layout_score(score_of_measures(c.measures), m);
    std::vector<std::uint64_t> per_system;
    for (const auto& s : layout.systems) per_system.push_back(s.end_measure - s.first_measure);
    EXPECT_EQ(per_system, c.per_system) << c.name;
    expect_invariants(layout);
  }
}

TEST(LayoutScore, ShortLastSystemGetsAtLeastHalfTheWidth) {
  const ScoreLayoutMetrics m = metrics_for_width(2800.0f);
  // The side margin is 28 on both sides, which leaves 2744 points.
  const float usable = 2800.0f - 56.0f;
  // Nine measures, four, three and two a system: the last two keep the density of the three
  // before them, 2/3 of the usable width shared 1.1 : 1.
  const auto nine = layout_score(score_of_measures(9), m);
  ASSERT_EQ(nine.systems.size(), 3u);
  const auto& last = nine.measures.back();
  // Two thirds of 2744 is 1829.3; the opener weighs 1.1 and the last measure 1, so the last gets
  // 1829.3 / 2.1, about 871.1.
  EXPECT_NEAR(last.x_end - last.x_start, 1.0f / 2.1f * (2.0f / 3.0f) * usable, 1e-2f);
  EXPECT_NEAR(nine.systems[2].right, 28.0f + 2.0f / 3.0f * usable, 1e-2f);
  // Three a system, the last of two holds one: half the width, the least it gets.
  const auto three = layout_score(score_of_measures(3), metrics_for_width(700.0f));
  ASSERT_EQ(three.systems.size(), 2u);
  // One bar after a line of two: half of the usable 644 is 322, so the system ends at 350.
  EXPECT_FLOAT_EQ(three.systems[1].right, 28.0f + 0.5f * (700.0f - 56.0f));
  // Three of four on the last system: 3/4 of the width, shared 1.1 : 1 : 1.
  const auto seven = layout_score(score_of_measures(7), m);
  // Seven bars break into 4 and 3, so measures[4] opens the second system: 1.1 / 3.1 of 2058,
  // about 730.3.
  EXPECT_NEAR(seven.measures[4].x_end - seven.measures[4].x_start, 1.1f / 3.1f * 0.75f * usable, 1e-2f);
  // A single short system uses the whole width; the first measure weighs 1.24.
  const auto two = layout_score(score_of_measures(2), m);
  ASSERT_EQ(two.systems.size(), 1u);
  // 2744 / 2.24 is 1225 for a weight of 1, so the first measure is 1519 wide and the second 1225.
  EXPECT_NEAR(two.measures[0].x_end - two.measures[0].x_start, 1.24f / 2.24f * usable, 1e-2f);
  EXPECT_FLOAT_EQ(two.measures[1].x_end, 28.0f + usable);
  EXPECT_FLOAT_EQ(two.systems[0].right, 2800.0f - 28.0f);
}

TEST(LayoutScore, FramesFromMetrics) {
  ScoreLayoutMetrics m = metrics_for_width(960.0f);
  // A round staff space keeps the expected values readable: the staff is four spaces, 40 points,
  // high.
  m.staff_space = 10.0f;
  const auto layout = layout_score(score_of_measures(5), m);
  ASSERT_EQ(layout.systems.size(), 2u);
  const auto& s1 = layout.systems[1];
  // The first system starts at 36 and each is 138 high, so the second runs from 174 to 312, with
  // its staff from 222 to 262. Another 28 below it makes the total height 340.
  EXPECT_FLOAT_EQ(s1.top, 36.0f + 138.0f);
  EXPECT_FLOAT_EQ(s1.bottom, 36.0f + 2 * 138.0f);
  EXPECT_FLOAT_EQ(s1.staff_top, 36.0f + 138.0f + 48.0f);
  EXPECT_FLOAT_EQ(s1.staff_bottom, s1.staff_top + 40.0f);
  EXPECT_FLOAT_EQ(layout.total_height, 36.0f + 2 * 138.0f + 28.0f);
  const auto& first = layout.measures[0];
  EXPECT_TRUE(first.first_of_score && first.first_in_system);
  // The opening measure of the score reserves 5.6 staff spaces before its content, the opener of a
  // later system only 3.4, and a measure inside a system a fixed 14.5 points.
  EXPECT_FLOAT_EQ(first.content_left, 28.0f + 5.6f * 10.0f);
  EXPECT_FLOAT_EQ(first.content_right, first.x_end - 11.5f);
  // Five bars break into 3 and 2 at this width, so index 3 opens the second system and starts at 3
  // * 2000 ms.
  const auto& opener = layout.measures[3];
  EXPECT_TRUE(opener.first_in_system && !opener.first_of_score);
  EXPECT_FLOAT_EQ(opener.content_left, 28.0f + 3.4f * 10.0f);
  EXPECT_FLOAT_EQ(layout.measures[1].content_left, layout.measures[1].x_start + 14.5f);
  EXPECT_DOUBLE_EQ(layout.measures[3].start_ms, 6000.0);
  EXPECT_DOUBLE_EQ(layout.measures[3].end_ms, 8000.0);
  EXPECT_FLOAT_EQ(layout.measures[3].staff_bottom, s1.staff_bottom);
}

TEST(LayoutScore, GridAndMeterFromNormalizedCopy) {
  struct Case {
    std::uint8_t grid_index;
    float tempo;
    std::uint8_t subdivisions;
    double grid_ms;
  };
  // Grid index 5 and the out-of-range 200 both end at eight subdivisions. A tempo of 1000 is
  // limited to 320, where a quarter lasts 187.5 ms and a fourth of it 46.875 ms.
  const Case cases[] = {{0, 120.0f, 1, 500.0}, {1, 120.0f, 2, 250.0}, {5, 120.0f, 8, 62.5},
                        {200, 120.0f, 8, 62.5}, {3, 1000.0f, 4, 46.875}};
  for (const Case& c : cases) {
    DrumScore score;
    score.tempo_bpm = c.tempo;
    score.time_signature = {0, 3};  // repaired to 4/4
    ScoreLayoutMetrics m;
    m.grid_index = c.grid_index;
    const auto layout = layout_score(score, m);
    EXPECT_EQ(layout.subdivisions, c.subdivisions);
    EXPECT_DOUBLE_EQ(layout.grid_duration_ms, c.grid_ms);
    EXPECT_EQ(layout.numerator, 4);
    EXPECT_EQ(layout.denominator, 4);
  }
  DrumScore untouched;
  untouched.tempo_bpm = 1000.0f;
  untouched.title = "Keep";
  const auto layout = layout_score(untouched, {});
  // The repair must not reach the caller's score: it keeps 1000 while the layout reports 320.
  EXPECT_EQ(untouched.tempo_bpm, 1000.0f);
  EXPECT_EQ(layout.tempo, 320.0f);
  EXPECT_EQ(layout.title, "Keep");
}

TEST(LayoutScore, CutsAbsurdlyLongScoresWithANotice) {
  DrumScore score = score_of_measures(2);
  score.events = {hit("a", 100), hit("stray", 3'600'000ull * 5000)};  // five thousand hours in
  const auto layout = layout_score(score, {});
  EXPECT_EQ(layout.measures.size(), kMaxLayoutMeasures);
  // The stray hit lies at 18,000,000,000 ms, exactly on the bar line after 9,000,000 bars of 2000
  // ms, so the bar it opens is number 9,000,001.
  EXPECT_EQ(layout.truncated_from, 9'000'001u);
  EXPECT_EQ(layout_truncation_notice(layout),
            "The score is too long to show in full: only the first 10000 of its 9000001 measures are laid out.");
  expect_invariants(layout);
  EXPECT_EQ(layout_truncation_notice(layout_score(score_of_measures(3), {})), std::nullopt);
}

TEST(XAtTime, MapsIntoTheMeasureContentRange) {
  const auto layout = layout_score(score_of_measures(3), metrics_for_width(960.0f));
  const auto& m0 = layout.measures[0];
  const auto& m1 = layout.measures[1];
  const auto& m2 = layout.measures[2];
  struct Case {
    double ms;
    std::uint64_t measure;
    float x;
  };
  // Times outside the score clamp to its first or last content edge. Inside, x is linear in time:
  // 3000 is halfway through 2000 to 4000, and 5999 is 1999 / 2000 = 0.9995 into the third measure.
  const Case cases[] = {
      {-50.0, 0, m0.content_left},
      {0.0, 0, m0.content_left},
      {3000.0, 1, m1.content_left + 0.5f * (m1.content_right - m1.content_left)},
      {5999.0, 2, m2.content_left + 0.9995f * (m2.content_right - m2.content_left)},
      {1e12, 2, m2.content_right},
  };
  for (const Case& c : cases) {
    const auto at = layout.x_at_time(c.ms);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->measure, c.measure) << c.ms;
    EXPECT_NEAR(at->x, c.x, 1e-3f) << c.ms;
  }
  // A layout without measures has no position to give, so the result is empty.
  EXPECT_FALSE(ScoreLayout{}.x_at_time(0.0));
}

TEST(LayoutScore, EventsGoToTheMeasureAndSlotNearestToThem) {
  struct Case {
    const char* name;
    float bpm;
    std::uint64_t measures;
    std::uint64_t hit_ms;
    std::uint64_t measure;
    std::uint64_t slot;  // of the measure's sixteen (1/16 grid)
  };
  // At 120 BPM a slot is 125 ms; at 106 BPM a measure is 2264.15 ms and a slot 141.5 ms.
  const Case cases[] = {
      {"inside the second", 120, 3, 2500, 1, 4},
      {"on a bar line belongs to the next", 120, 3, 4000, 2, 0},
      {"a millisecond before a bar line is its first slot", 120, 3, 3999, 2, 0},
      {"less than half a slot before the line too", 120, 3, 3938, 2, 0},
      {"more than half a slot before stays in the last slot", 120, 3, 3937, 1, 15},
      {"a whole millisecond short of a fractional bar line", 106, 3, 2264, 1, 0},
      {"late in a single measure", 120, 1, 1900, 0, 15},
  };
  for (const Case& c : cases) {
    DrumScore score = score_of_measures(c.measures);
    score.tempo_bpm = c.bpm;
    // Replaces the 120 BPM duration: a 4/4 bar lasts 240000 / bpm ms.
    score.duration_ms = static_cast<std::uint64_t>(c.measures * 240000.0 / c.bpm);
    score.events = {hit("h", c.hit_ms)};
    const auto layout = layout_score(score, {});
    // The chart ends with the bar that holds the hit.
    ASSERT_EQ(layout.measures.size(), c.measure + 1) << c.name;
    for (const auto& m : layout.measures) {
      const bool holds = !m.notes.empty();
      EXPECT_EQ(holds, m.index == c.measure) << c.name << " measure " << m.index;
      if (!holds) continue;
      EXPECT_EQ(m.notes[0].id, "h");
      // Four slots a beat, evenly within it.
      const std::size_t beat = c.slot / 4;
      // beat_x has one entry more than there are beats, so slot 15 can lie three quarters of the
      // way from beat_x[3] to beat_x[4].
      const float slot_x = m.beat_x[beat] + static_cast<float>(c.slot % 4) / 4.0f * (m.beat_x[beat + 1] - m.beat_x[beat]);
      EXPECT_NEAR(m.notes[0].x, slot_x, 0.01f) << c.name;
    }
  }
}

TEST(LayoutScore, TheDemoDownbeatsOpenTheirMeasures) {
  // 106 BPM: most bar lines fall between whole milliseconds, after the hit that starts the bar.
  const auto layout = layout_score(tolvane_engine::build_demo_score(), {});
  for (const auto& m : layout.measures) {
    // Other pieces may share the downbeat, so one kick at the left content edge is enough. Sorted
    // by raw time, a kick a fraction of a millisecond early would land in the previous measure.
    const bool kick_first = std::any_of(m.notes.begin(), m.notes.end(), [&](const LayoutNote& n) {
      return n.piece == DrumKitPiece::Kick && std::fabs(n.x - m.content_left) < 0.01f;
    });
    EXPECT_TRUE(kick_first) << "measure " << m.number;
  }
}

TEST(LayoutScore, EmptyScoreIsOneMeasureWithAWholeMeasureRest) {
  const auto layout = layout_score(DrumScore{}, {});
  ASSERT_EQ(layout.measures.size(), 1u);
  ASSERT_EQ(layout.systems.size(), 1u);
  const auto& m = layout.measures[0];
  ASSERT_EQ(m.rests.size(), 1u);
  EXPECT_TRUE(m.rests[0].whole_measure);
  EXPECT_TRUE(m.notes.empty());
  // Three spaces above the bottom line is the fourth line, one space below the top of the staff.
  EXPECT_FLOAT_EQ(m.rests[0].y, m.staff_bottom - 3.0f * layout.metrics.staff_space);
}

TEST(LayoutScore, StrayHitPastACutIsDropped) {
  DrumScore score;
  score.events = {hit("a", 100), hit("stray", 3'600'000ull * 5000)};
  const auto layout = layout_score(score, {});
  std::size_t notes = 0;
  for (const auto& m : layout.measures) notes += m.notes.size();
  // The hit beyond the last kept measure has to vanish; moving it into that measure would make
  // this two.
  EXPECT_EQ(notes, 1u);
  EXPECT_EQ(layout.measures.front().notes.at(0).id, "a");
}
