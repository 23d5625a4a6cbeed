/*
 * Runs the score edits and the undo history on small hand-made scores and compares hits, ids,
 * times and return values. The edits change the score in place and report a count, a flag or ids;
 * quantizing instead leaves its input alone and returns a new score or an error. Scores that hold
 * hits come from score_of, which normalizes them, so expected id lists are in sorted order. The
 * history works on whole scores: the caller passes in the current one and receives the snapshot
 * that replaces it.
 */
#include "tolvane_engine/domain/edit_history.hpp"
#include "tolvane_engine/domain/score_edits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace {

using namespace tolvane_engine;
using score_core::DrumEventSource;
using score_core::DrumScoreEvent;
// Serves both as a timestamp and as a measure index, to show that arithmetic at the top of the
// range does not wrap.
constexpr auto kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// Confidence 0.5 and source Audio differ from the 1.0 and Manual that added and copied hits carry,
// so a test can tell which kind it is looking at.
DrumScoreEvent hit(std::string id, std::uint64_t t, DrumKitPiece piece = DrumKitPiece::Snare,
                   std::uint8_t velocity = 100) {
  DrumScoreEvent e;
  e.id = std::move(id);
  e.timestamp_ms = t;
  e.piece = piece;
  e.velocity = velocity;
  e.confidence = 0.5f;
  e.source = DrumEventSource::Audio;
  return e;
}

// Normalizing sorts by time, with ties between equal pieces settled by id. Indexes into events in
// the tests therefore mean sorted positions, not the order of the arguments.
DrumScore score_of(std::vector<DrumScoreEvent> events) {
  DrumScore score;
  score.events = std::move(events);
  score.normalize();
  return score;
}

// A title is enough to tell snapshots apart, as the history never needs to look inside a score.
DrumScore titled(std::string title) {
  DrumScore s;
  s.title = std::move(title);
  return s;
}

std::vector<std::string> ids(const DrumScore& score) {
  std::vector<std::string> out;
  for (const auto& e : score.events) out.push_back(e.id);
  return out;
}

TEST(EditHistory, UndoRedoAndANewRecordDropsTheRedoBranch) {
  EditHistory history;
  EXPECT_FALSE(history.undo(titled("C")).has_value());  // nothing to undo: nothing comes back
  EXPECT_FALSE(history.can_redo());
  history.record(titled("A"));
  history.record(titled("B"));
  // The argument is the current score, which goes to the redo side. With A and B recorded and C
  // current, undo returns B and leaves A to undo and C to redo; redo(B) then returns C and puts B
  // back, so the depth is 2 again.
  auto back = history.undo(titled("C"));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->title, "B");
  EXPECT_TRUE(history.can_redo());
  auto forward = history.redo(titled("B"));
  ASSERT_TRUE(forward.has_value());
  EXPECT_EQ(forward->title, "C");
  EXPECT_EQ(history.undo_depth(), 2u);
  // This undo puts an entry on the redo side, so that recording D has something to drop.
  ASSERT_TRUE(history.undo(titled("C")).has_value());
  history.record(titled("D"));
  EXPECT_FALSE(history.can_redo());
  EXPECT_FALSE(history.redo(titled("x")).has_value());
  history.clear();
  EXPECT_FALSE(history.can_undo());
}

TEST(EditHistory, KeepsTheNewestHundredSnapshots) {
  EditHistory history;
  // record returns the snapshot it pushes out, or nothing while there is room. The 101st call is
  // the first to push one out, and it is the oldest.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(history.record(titled(std::to_string(i))).has_value());
  const auto dropped = history.record(titled("100"));
  ASSERT_TRUE(dropped.has_value());
  EXPECT_EQ(dropped->title, "0");
  EXPECT_EQ(history.undo_depth(), 100u);
  std::string last;
  // The undos walk from "100" down to "1". Each one hands its current score to the redo side,
  // which therefore ends up with 100 entries.
  for (int i = 0; i < 100; ++i) {
    auto s = history.undo(titled("cur"));
    ASSERT_TRUE(s.has_value());
    if (i == 0) {
      EXPECT_EQ(s->title, "100");
    }
    last = s->title;
  }
  EXPECT_EQ(last, "1");  // snapshot 0 was dropped
  EXPECT_FALSE(history.can_undo());
  EXPECT_EQ(history.redo_depth(), 100u);
}

TEST(RemoveEvents, CountsEveryHitOfTheSelectedIds) {
  struct Case { std::vector<std::string> selection; std::uint64_t removed; std::vector<std::string> left; };
  // The count is of hits, not of ids: "twin" removes two hits, while naming "a" twice still
  // removes it once, so {"a", "a", "b"} gives 2.
  const Case cases[] = {
      {{"nope"}, 0, {"a", "twin", "twin", "b"}},
      {{"twin"}, 2, {"a", "b"}},
      {{"a", "a", "b"}, 2, {"twin", "twin"}},
      {{}, 0, {"a", "twin", "twin", "b"}},
  };
  for (const auto& c : cases) {
    auto score = score_of({hit("a", 0), hit("twin", 10), hit("twin", 20), hit("b", 30)});
    EXPECT_EQ(remove_events(score, c.selection), c.removed);
    EXPECT_EQ(ids(score), c.left);
  }
}

TEST(ClearMeasure, RemovesHalfOpenMeasureRange) {
  // Indexes count from 0 and a bar at the default 120 BPM in 4/4 lasts 2000 ms, so index 1 covers
  // 2000 up to, but not including, 4000.
  auto score = score_of({hit("before", 1999), hit("start", 2000), hit("inside", 3999), hit("next", 4000)});
  EXPECT_EQ(clear_measure(score, 1), 2u);
  EXPECT_EQ(ids(score), (std::vector<std::string>{"before", "next"}));
  // The start of such a bar does not fit in 64 bits; it must match nothing instead of wrapping
  // round to an early bar.
  EXPECT_EQ(clear_measure(score, kMaxU64), 0u);
}

TEST(ClearMeasure, CountsTheChartsMeasuresFromThePickupOrBarOne) {
  // 120 BPM 4/4, bar 1 at 1500: the pickup bar ends there, bar 2 starts at 3500. With a lead of
  // half a sixteenth (62.5 ms) a hit just before a bar line is that bar's downbeat, as charted.
  struct Case {
    const char* what;
    bool pickup;
    std::uint64_t index;
    double lead_ms;
    std::vector<std::string> left;
  };
  // With the lead, bar 1 runs from 1437.5 to 3437.5: it takes the hits at 1480, 1500 and 3400, and
  // 3460 falls to bar 2. Without the lead, 1480 lies before the line at 1500 and goes with the
  // pickup. When no hit lies before 1437.5 there is no pickup bar, so index 0 is bar 1.
  const Case cases[] = {
      {"the pickup bar", true, 0, 62.5, {"early", "one", "late", "two", "after"}},
      {"bar 1 after a pickup", true, 1, 62.5, {"pickup", "two", "after"}},
      {"bar 2", true, 2, 62.5, {"pickup", "early", "one", "late"}},
      {"without a lead a hit before the line stays in its bar", true, 0, 0.0, {"one", "late", "two", "after"}},
      {"without a pickup bar 1 comes first", false, 0, 62.5, {"two", "after"}},
      {"past the last bar", true, 9, 62.5, {"pickup", "early", "one", "late", "two", "after"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto score = score_of({hit("early", 1480), hit("one", 1500), hit("late", 3400), hit("two", 3460), hit("after", 3600)});
    // Pushed straight into the vector behind later hits, so the score has to be normalized again
    // before it is edited.
    if (c.pickup) score.events.push_back(hit("pickup", 1000));
    score.bar_one_ms = 1500;
    score.normalize();
    clear_measure(score, c.index, c.lead_ms);
    EXPECT_EQ(ids(score), c.left);
  }
}

TEST(DuplicateEvents, CopiesSelectedPositionsLaterAsManualHits) {
  auto score = score_of({hit("h0", 0), hit("h1", 100), hit("h2", 200), hit("x", 300), hit("h4", 400),
                         hit("x", 500), hit("end", kMaxU64 - 5)});
  const std::vector<std::string> sel = {"x", "end"};
  // A copy's id is the prefix plus the sorted position of its original. Both hits named "x" are
  // selected by one id, yet their copies get distinct ones from positions 3 and 5.
  const auto made = duplicate_events(score, sel, 125, "dup-1");
  EXPECT_EQ(made, (std::vector<std::string>{"dup-1-3", "dup-1-5", "dup-1-6"}));
  ASSERT_EQ(score.events.size(), 10u);
  // Dereferences the search result unchecked, so ask only for ids known to be in the score.
  const auto find = [&](std::string_view id) {
    return *std::find_if(score.events.begin(), score.events.end(), [&](const auto& e) { return e.id == id; });
  };
  EXPECT_EQ(find("dup-1-3").timestamp_ms, 425u);
  EXPECT_EQ(find("dup-1-3").source, DrumEventSource::Manual);
  EXPECT_EQ(find("dup-1-3").confidence, 1.0f);
  EXPECT_EQ(find("dup-1-5").timestamp_ms, 625u);
  // The original sits 5 ms below the maximum, so adding 125 stops at the top of the range.
  EXPECT_EQ(find("dup-1-6").timestamp_ms, kMaxU64);

  auto untouched = score_of({hit("a", 0)});
  untouched.duration_ms = 5;  // stays: no normalize without a copy
  const std::vector<std::string> none = {"zzz"};
  EXPECT_TRUE(duplicate_events(untouched, none, 125, "dup-2").empty());
  EXPECT_EQ(untouched.events.size(), 1u);
}

TEST(FreshIds, NeverReuseAnIdTheScoreAlreadyCarries) {
  // As after a restart: the counter starts over while the score holds copies from earlier runs.
  auto score = score_of({hit("hit-1", 0), hit("dup-1-0", 10), hit("dup-2", 20), hit("hit-3", 30)});
  // The counter is advanced past taken ids and keeps its place between calls: 1 is taken, so 2 is
  // given; 3 is taken, so 4 is given.
  std::uint64_t counter = 0;
  EXPECT_EQ(fresh_hit_id(score, counter), "hit-2");
  EXPECT_EQ(fresh_hit_id(score, counter), "hit-4");

  counter = 0;
  const std::vector<std::string> first = {score.events[0].id};  // position 0 again: dup-1-0 is taken
  // A prefix is passed over if it is itself an id or if an id built from it for the selected
  // positions exists. Since those positions enter the ids, the score must not change between this
  // call and the duplication.
  const auto prefix = fresh_duplicate_prefix(score, first, counter);
  EXPECT_EQ(prefix, "dup-3");  // dup-1-0 exists, dup-2 is a hit's id
  const auto made = duplicate_events(score, first, 125, prefix);
  // The set merges equal ids, so equal sizes mean that no id occurs twice.
  std::set<std::string> unique;
  for (const auto& e : score.events) unique.insert(e.id);
  EXPECT_EQ(unique.size(), score.events.size());
  EXPECT_EQ(made, (std::vector<std::string>{"dup-3-0"}));
}

TEST(DuplicateOffset, IsOneGridStepOfAtLeastFortyMs) {
  struct Case { float tempo; std::size_t grid; std::uint64_t offset; };
  // At 120 BPM a beat is 500 ms: index 3 is a quarter of it, 125, and index 5 an eighth, 62.5,
  // rounded to 63. At 320 BPM the same index gives 23.4, raised to 40. Index 2 at 106 BPM is a
  // third of 566.04, so 189. Index 99 is outside the table and counts as sixteenths.
  for (const auto& c : {Case{120, 3, 125}, Case{120, 0, 500}, Case{120, 5, 63}, Case{320, 5, 40},
                        Case{106, 2, 189}, Case{120, 99, 125}}) {
    DrumScore score;
    score.tempo_bpm = c.tempo;
    EXPECT_EQ(duplicate_offset_ms(score, c.grid), c.offset) << c.tempo << " " << c.grid;
  }
}

TEST(SetPiece, ResortsOnlyOnChange) {
  auto score = score_of({hit("s", 0, DrumKitPiece::Snare), hit("k", 0, DrumKitPiece::Kick)});
  const std::vector<std::string> sel = {"s"};
  // Giving a hit the piece it already has is no change, even though the selection matched.
  EXPECT_FALSE(set_piece(score, sel, DrumKitPiece::Snare));
  EXPECT_TRUE(set_piece(score, sel, DrumKitPiece::Kick));
  EXPECT_EQ(ids(score), (std::vector<std::string>{"k", "s"}));  // same piece, id order
}

TEST(NudgeEvents, StopsAtZeroAndReportsChange) {
  struct Case { std::uint64_t t; std::int64_t delta; bool changed; std::uint64_t want; };
  // Times stop at both ends of the range, and the flag follows the outcome, not the request:
  // moving 0 by -10 reports false. The smallest int64 has no positive counterpart, so that row
  // catches code that simply negates the delta.
  const Case cases[] = {
      {30, -50, true, 0}, {0, -10, false, 0}, {100, 0, false, 100}, {100, 25, true, 125},
      {5, std::numeric_limits<std::int64_t>::min(), true, 0}, {kMaxU64 - 1, 10, true, kMaxU64},
  };
  for (const auto& c : cases) {
    auto score = score_of({hit("a", c.t)});
    const std::vector<std::string> sel = {"a"};
    EXPECT_EQ(nudge_events(score, sel, c.delta), c.changed) << c.t << " " << c.delta;
    EXPECT_EQ(score.events[0].timestamp_ms, c.want);
  }
  auto score = score_of({hit("a", 30)});
  EXPECT_FALSE(nudge_events(score, {}, -10));
}

TEST(ShiftPieces, WalksStaffLanesWithClamping) {
  struct Case { DrumKitPiece from; std::int32_t steps; DrumKitPiece to; bool changed; };
  // Positive steps lead towards Crash and negative ones towards PedalHat, the two ends. A step
  // beyond an end stays there and reports no change. The extreme step counts must not overflow
  // when added to a lane.
  const Case cases[] = {
      {DrumKitPiece::Snare, 2, DrumKitPiece::HighTom, true},
      {DrumKitPiece::Snare, -5, DrumKitPiece::PedalHat, true},
      {DrumKitPiece::Crash, 1, DrumKitPiece::Crash, false},
      {DrumKitPiece::PedalHat, -1, DrumKitPiece::PedalHat, false},
      {DrumKitPiece::Kick, std::numeric_limits<std::int32_t>::min(), DrumKitPiece::PedalHat, true},
      {DrumKitPiece::Kick, std::numeric_limits<std::int32_t>::max(), DrumKitPiece::Crash, true},
  };
  for (const auto& c : cases) {
    auto score = score_of({hit("a", 0, c.from)});
    const std::vector<std::string> sel = {"a"};
    EXPECT_EQ(shift_pieces(score, sel, c.steps), c.changed);
    EXPECT_EQ(score.events[0].piece, c.to);
  }
}

TEST(SetHitVelocityAndArticulation, LimitAndAdjustVelocity) {
  struct V { std::uint8_t set; std::uint8_t stored; };
  // Stored velocities stay within 1 to 127, so even a request for 0 leaves a hit of velocity 1.
  for (const auto& c : {V{0, 1}, V{200, 127}, V{64, 64}}) {
    auto score = score_of({hit("a", 0)});
    const std::vector<std::string> sel = {"a"};
    EXPECT_TRUE(set_hit_velocity(score, sel, c.set));
    EXPECT_EQ(score.events[0].velocity, c.stored);
  }
  struct A { DrumArticulation from; std::uint8_t velocity; DrumArticulation to; std::uint8_t want; bool changed; };
  using Art = DrumArticulation;
  // Accent lifts 100 and 107 to 118 but leaves 110 alone; Ghost lowers 90 to 44 but leaves 58. A
  // hit already loud or soft enough still reports a change, because its articulation did. Setting
  // Accent twice reports none and does not lift the velocity again.
  const A cases[] = {
      {Art::Normal, 100, Art::Accent, 118, true}, {Art::Normal, 107, Art::Accent, 118, true},
      {Art::Normal, 110, Art::Accent, 110, true}, {Art::Normal, 90, Art::Ghost, 44, true},
      {Art::Normal, 58, Art::Ghost, 58, true},    {Art::Accent, 100, Art::Accent, 100, false},
      {Art::Ghost, 30, Art::Rimshot, 30, true},
  };
  for (const auto& c : cases) {
    auto h = hit("a", 0, DrumKitPiece::Snare, c.velocity);
    h.articulation = c.from;
    auto score = score_of({h});
    const std::vector<std::string> sel = {"a"};
    EXPECT_EQ(set_hit_articulation(score, sel, c.to), c.changed);
    EXPECT_EQ(score.events[0].velocity, c.want) << int(c.velocity);
  }
}

TEST(SetTempoAndMeter, BarOneMovesWithTheHitsOrStaysWithTheAudio) {
  // 120 BPM 4/4 before, hits at 1000, 1500 and 3500 ms, bar 1 at 1000.
  struct Case {
    const char* what;
    float tempo;
    score_core::TimeSignature meter;
    std::optional<std::uint64_t> bar_one;
    bool keep_place_in_bar;
    std::uint64_t want_bar_one;
    std::vector<std::uint64_t> want_times;
  };
  // Keeping the place in the bar scales all times by old tempo over new: from 120 to 60 BPM they
  // double, and bar 1 goes from 1500 to 3000. Otherwise the hits stay put and only bar 1 and the
  // grid change. In the last row 9500 goes back by whole bars of 2000 ms to 1500, the first one
  // less than a bar after the hit at 1000.
  const Case cases[] = {
      {"a corrected downbeat over audio", 100.0f, {4, 4}, 1500, false, 1500, {1000, 1500, 3500}},
      {"without audio bar 1 keeps its place among the hits", 60.0f, {4, 4}, 1500, true, 3000, {2000, 3000, 7000}},
      {"and moves along when left alone", 60.0f, {3, 4}, std::nullopt, true, 2000, {2000, 3000, 7000}},
      // A bar 1 set bars after the first hit leaves one pickup bar before it.
      {"set too late", 120.0f, {4, 4}, 9500, false, 1500, {1000, 1500, 3500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto score = score_of({hit("a", 1000), hit("b", 1500), hit("c", 3500)});
    score.bar_one_ms = 1000;
    EXPECT_TRUE(set_tempo_and_meter(score, c.tempo, c.meter, c.bar_one, c.keep_place_in_bar));
    EXPECT_EQ(score.bar_one_ms, c.want_bar_one);
    EXPECT_EQ(score.time_signature, c.meter);
    EXPECT_EQ(score.tempo_bpm, c.tempo);
    std::vector<std::uint64_t> times;
    for (const auto& e : score.events) times.push_back(e.timestamp_ms);
    EXPECT_EQ(times, c.want_times);
  }
  auto same = score_of({hit("a", 1000)});
  EXPECT_FALSE(set_tempo_and_meter(same, 120.0f, {4, 4}, 0, false)) << "nothing to record";
}

TEST(QuantizeScoreToGrid, UsesTheGridTable) {
  const auto score = score_of({hit("a", 170)});  // 120 BPM: thirds of a beat are 166.67 ms
  // Index 2 is the eighth triplet, and strength 1 takes the hit all the way to the nearest line,
  // rounded to whole milliseconds.
  const auto triplets = quantize_score_to_grid(score, 2, 1.0f);
  ASSERT_TRUE(triplets.has_value());
  EXPECT_EQ(triplets->events[0].timestamp_ms, 167u);
  EXPECT_EQ(score.events[0].timestamp_ms, 170u);
  // Index 6 is one past the table. Unlike duplicate_offset_ms, which falls back to sixteenths,
  // quantizing reports an error.
  const auto bad = quantize_score_to_grid(score, 6, 1.0f);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "quantization subdivisions must be between 1 and 16");
}

TEST(AddManualHit, LimitsAndSortsTheNewHit) {
  auto score = score_of({hit("late", 1000)});
  // The last two arguments are velocity and duration; 0 and 10 are raised to the minimums of 1 and
  // 40 ms. The hit was added after "late" but must end up before it.
  EXPECT_EQ(add_manual_hit(score, "hit-1", 500, DrumKitPiece::Kick, DrumArticulation::Normal, 0, 10), "hit-1");
  ASSERT_EQ(ids(score), (std::vector<std::string>{"hit-1", "late"}));
  EXPECT_EQ(score.events[0].duration_ms, 40u);
  EXPECT_EQ(score.events[0].velocity, 1);
  EXPECT_EQ(score.events[0].source, DrumEventSource::Manual);
  EXPECT_EQ(score.events[0].confidence, 1.0f);
  add_manual_hit(score, "hit-2", 0, DrumKitPiece::Kick, DrumArticulation::Normal, 200, 99999);
  // At time 0 the second hit sorts to the front, so index 0 is now "hit-2", held to the upper
  // limits.
  EXPECT_EQ(score.events[0].duration_ms, 10000u);
  EXPECT_EQ(score.events[0].velocity, 127);
}

}  // namespace

namespace {

TEST(GridIndexForLabel, TrimsAndFallsBackToSixteenths) {
  struct Case { const char* label; std::size_t index; };
  // Blanks at the ends and the case of the T are ignored. A label outside the table, such as
  // "1/12" or "1/32T", gets index 3, the sixteenth, instead of an error.
  for (const auto& c : {Case{"1/4", 0}, Case{" 1/8\t", 1}, Case{"1/8T", 2}, Case{"1/8t", 2}, Case{"1/16", 3},
                        Case{"1/16t", 4}, Case{"1/32", 5}, Case{"1/12", 3}, Case{"", 3}, Case{"1/32T", 3}}) {
    EXPECT_EQ(tolvane_engine::grid_index_for_label(c.label), c.index) << c.label;
  }
}

}  // namespace
