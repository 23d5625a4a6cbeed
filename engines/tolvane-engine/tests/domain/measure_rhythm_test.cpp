#include "tolvane_engine/domain/measure_rhythm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tolvane_engine;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

DrumScoreEvent hit(double ms, DrumKitPiece piece = DrumKitPiece::Snare, DrumArticulation art = DrumArticulation::Normal) {
  DrumScoreEvent e;
  e.id = "t" + std::to_string(ms);
  e.timestamp_ms = static_cast<std::uint64_t>(std::llround(ms));
  e.piece = piece;
  e.articulation = art;
  return e;
}

// Hits at these beat positions (whole milliseconds, as quantized hits are), 120 BPM.
std::vector<DrumScoreEvent> at_beats(std::vector<double> beats, DrumKitPiece piece = DrumKitPiece::Snare) {
  std::vector<DrumScoreEvent> out;
  for (double b : beats) out.push_back(hit(b * 500.0, piece));
  return out;
}

RhythmMeter meter(std::uint8_t num = 4, std::uint8_t den = 4, std::uint8_t sub = 4) {
  RhythmMeter m;
  m.numerator = num;
  m.denominator = den;
  m.subdivisions = sub;
  m.beat_ms = 500.0;
  return m;
}

// A chord, rest or tuplet as (voice, tick, value class or tuplet number, dots).
struct Item {
  int voice, tick, value, dots;
  bool operator==(const Item&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << "{" << i.voice << ", " << i.tick << ", " << i.value << ", " << i.dots << "}";
}

std::vector<Item> chords(const MeasureRhythm& r) {
  std::vector<Item> out;
  for (const auto& c : r.chords) out.push_back({c.voice, static_cast<int>(c.tick), c.value, c.dots});
  return out;
}
std::vector<Item> rests(const MeasureRhythm& r) {
  std::vector<Item> out;
  for (const auto& x : r.rests) out.push_back({x.voice, static_cast<int>(x.tick), x.value, x.dots});
  return out;
}
std::vector<Item> tuplets(const MeasureRhythm& r) {
  std::vector<Item> out;
  for (const auto& t : r.tuplets) out.push_back({t.voice, static_cast<int>(t.tick), t.number, 0});
  return out;
}

// Ticks: 24 a quarter. Values: 2 quarter, 3 eighth, 4 sixteenth; rests 0 whole, 1 half.
TEST(MeasureRhythm, ReadsEachBeatAsStraightOrTripletAndFillsItWithRests) {
  struct Case {
    const char* name;
    std::vector<DrumScoreEvent> hits;
    RhythmMeter meter;
    std::vector<Item> chords, rests, tuplets;
  };
  const Case cases[] = {
      {"eighths", at_beats({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}), meter(),
       {{0, 0, 3, 0}, {0, 12, 3, 0}, {0, 24, 3, 0}, {0, 36, 3, 0}, {0, 48, 3, 0}, {0, 60, 3, 0}, {0, 72, 3, 0}, {0, 84, 3, 0}},
       {}, {}},
      {"the and of three after a silent first half", at_beats({2.5}), meter(),
       {{0, 60, 3, 0}}, {{0, 0, 1, 0}, {0, 48, 3, 0}, {0, 72, 2, 0}}, {}},
      {"four sixteenths: the last ends with its beat", at_beats({0, 0.25, 0.5, 0.75}), meter(),
       {{0, 0, 4, 0}, {0, 6, 4, 0}, {0, 12, 4, 0}, {0, 18, 4, 0}}, {{0, 24, 2, 0}, {0, 48, 1, 0}}, {}},
      {"dotted eighth and sixteenth", at_beats({0, 0.75, 1, 2, 3}), meter(),
       {{0, 0, 3, 1}, {0, 18, 4, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 2, 0}}, {}, {}},
      {"a sixteenth rest, then the e", at_beats({0.25, 1, 2, 3}), meter(),
       {{0, 6, 3, 1}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 2, 0}}, {{0, 0, 4, 0}}, {}},
      {"rests of the a: an eighth then a sixteenth", at_beats({0.75, 1, 2, 3}), meter(),
       {{0, 18, 4, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 2, 0}}, {{0, 0, 3, 0}, {0, 12, 4, 0}}, {}},
      // The shuffle: one and the last third, a quarter and an eighth under a 3.
      {"shuffle beat", at_beats({0, 2.0 / 3, 1, 2, 3}), meter(),
       {{0, 0, 2, 0}, {0, 16, 3, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 2, 0}}, {}, {{0, 0, 3, 0}}},
      {"a triplet's rest comes first", at_beats({1.0 / 3, 2.0 / 3, 1, 2, 3}), meter(),
       {{0, 8, 3, 0}, {0, 16, 3, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 2, 0}}, {{0, 0, 3, 0}}, {{0, 0, 3, 0}}},
      {"six sixteenth triplets are a sextuplet", at_beats({0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6, 1, 2, 3}), meter(),
       {{0, 0, 4, 0}, {0, 4, 4, 0}, {0, 8, 4, 0}, {0, 12, 4, 0}, {0, 16, 4, 0}, {0, 20, 4, 0}, {0, 24, 2, 0},
        {0, 48, 2, 0}, {0, 72, 2, 0}},
       {}, {{0, 0, 6, 0}}},
      // A fill: straight sixteenths on three, a triplet on four.
      {"straight and triplet beats in one bar", at_beats({0, 1, 2, 2.25, 2.5, 2.75, 3, 3 + 1.0 / 3, 3 + 2.0 / 3}), meter(),
       {{0, 0, 2, 0}, {0, 24, 2, 0}, {0, 48, 4, 0}, {0, 54, 4, 0}, {0, 60, 4, 0}, {0, 66, 4, 0}, {0, 72, 3, 0},
        {0, 80, 3, 0}, {0, 88, 3, 0}},
       {}, {{0, 72, 3, 0}}},
      // Off every slot by 5 ms: snapped to the grid's sixteenths; on the triplet grid, to thirds.
      {"unquantized onto sixteenths", {hit(0), hit(130), hit(505)}, meter(),
       {{0, 0, 4, 0}, {0, 6, 3, 1}, {0, 24, 2, 0}}, {{0, 48, 1, 0}}, {}},
      {"unquantized onto triplets", {hit(0), hit(320), hit(505)}, meter(4, 4, 3),
       {{0, 0, 2, 0}, {0, 16, 3, 0}, {0, 24, 2, 0}}, {{0, 48, 1, 0}}, {{0, 0, 3, 0}}},
      {"a triplet grid keeps a straight fill", at_beats({0, 0.25, 0.5, 0.75, 1, 1 + 1.0 / 3, 1 + 2.0 / 3}),
       meter(4, 4, 3), {{0, 0, 4, 0}, {0, 6, 4, 0}, {0, 12, 4, 0}, {0, 18, 4, 0}, {0, 24, 3, 0}, {0, 32, 3, 0}, {0, 40, 3, 0}},
       {{0, 48, 1, 0}}, {{0, 24, 3, 0}}},
      // Quantized most of the way from loose playing: a few ms off every exact slot, the beat's
      // kind chosen by the slots that sit closest.
      {"a loose triplet fill on a sixteenth grid", {hit(0), hit(500), hit(1000), hit(1502), hit(1669), hit(1831)}, meter(),
       {{0, 0, 2, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 3, 0}, {0, 80, 3, 0}, {0, 88, 3, 0}}, {}, {{0, 72, 3, 0}}},
      {"loose sixteenths on a sixteenth grid", {hit(0), hit(500), hit(1000), hit(1502), hit(1627), hit(1748), hit(1877)},
       meter(), {{0, 0, 2, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 4, 0}, {0, 78, 4, 0}, {0, 84, 4, 0}, {0, 90, 4, 0}},
       {}, {}},
      {"a loose kick on the last third alone", {hit(0, DrumKitPiece::Kick), hit(836, DrumKitPiece::Kick),
                                                hit(1000, DrumKitPiece::Kick), hit(1500, DrumKitPiece::Kick)},
       meter(), {{1, 0, 2, 0}, {1, 40, 3, 0}, {1, 48, 2, 0}, {1, 72, 2, 0}}, {{1, 24, 2, 0}}, {{1, 24, 3, 0}}},
      {"a loose sixteenth fill on a triplet grid", {hit(2), hit(127), hit(248), hit(377), hit(500), hit(1000), hit(1500)},
       meter(4, 4, 3), {{0, 0, 4, 0}, {0, 6, 4, 0}, {0, 12, 4, 0}, {0, 18, 4, 0}, {0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 2, 0}},
       {}, {}},
      // Within a millisecond of a thirty-second, but the grid is of sixteenths.
      {"never finer than the grid", {hit(0), hit(62), hit(505)}, meter(),
       {{0, 0, 2, 0}, {0, 24, 2, 0}}, {{0, 48, 1, 0}}, {}},
      {"a millisecond early leads its beat", {hit(0), hit(499)}, meter(),
       {{0, 0, 2, 0}, {0, 24, 2, 0}}, {{0, 48, 1, 0}}, {}},
      // 6/8 groups by the dotted quarter (36 ticks); its silent second half is a dotted quarter rest.
      {"six eight", at_beats({0, 0.5, 1}), meter(6, 8, 2),
       {{0, 0, 3, 0}, {0, 12, 3, 0}, {0, 24, 3, 0}}, {{0, 36, 2, 1}}, {}},
      {"six eight, a quarter and an eighth", at_beats({0, 1, 1.5, 2, 2.5}), meter(6, 8, 2),
       {{0, 0, 2, 0}, {0, 24, 3, 0}, {0, 36, 3, 0}, {0, 48, 3, 0}, {0, 60, 3, 0}}, {}, {}},
      // 7/8: three quarters and an eighth; every one of them filled.
      {"seven eight", at_beats({0}), meter(7, 8, 4),
       {{0, 0, 2, 0}}, {{0, 24, 2, 0}, {0, 48, 2, 0}, {0, 72, 3, 0}}, {}},
      // 7/16: a quarter and three sixteenths; the second of them alone.
      {"seven sixteen", at_beats({0, 1.25}), meter(7, 16, 4),
       {{0, 0, 2, 0}, {0, 30, 3, 0}}, {{0, 24, 4, 0}}, {}},
      {"feet alone write no rests", at_beats({0, 2}, DrumKitPiece::Kick), meter(),
       {{1, 0, 2, 0}, {1, 48, 2, 0}}, {}, {}},
      // The feet get rests only where a tuplet must add up.
      {"a kick on the last third alone", at_beats({0, 2, 3, 1 + 2.0 / 3}, DrumKitPiece::Kick), meter(),
       {{1, 0, 2, 0}, {1, 40, 3, 0}, {1, 48, 2, 0}, {1, 72, 2, 0}}, {{1, 24, 2, 0}}, {{1, 24, 3, 0}}},
  };
  for (const Case& c : cases) {
    const MeasureRhythm r = measure_rhythm(c.hits, c.meter);
    EXPECT_EQ(chords(r), c.chords) << c.name;
    EXPECT_EQ(rests(r), c.rests) << c.name;
    EXPECT_EQ(tuplets(r), c.tuplets) << c.name;
  }
}

TEST(MeasureRhythm, AKickOnTheLastThirdLeavesTheQuarterBeforeItToItsTriplet) {
  // The kick's triplet beat has one chord before its last third: a quarter of the triplet.
  const MeasureRhythm r = measure_rhythm(at_beats({1, 1 + 2.0 / 3}, DrumKitPiece::Kick), meter());
  ASSERT_EQ(r.chords.size(), 2u);
  EXPECT_EQ(r.chords[0].length, 16u);
  EXPECT_EQ(r.chords[1].length, 8u);
}

TEST(MeasureRhythm, APickupHoldsItsBeatsAndRestsAlignAsInTheWholeBar) {
  // A pickup of three beats (beats two to four of a bar) with one hit on its last beat: two
  // quarter rests, never a half rest across beat three.
  RhythmMeter m = meter();
  m.ticks = 72;
  m.start_ms = 500.0;
  const std::vector<DrumScoreEvent> last = {hit(1500)};
  const MeasureRhythm r = measure_rhythm(last, m);
  EXPECT_EQ(r.ticks, 72u);
  EXPECT_EQ(chords(r), (std::vector<Item>{{0, 48, 2, 0}}));
  EXPECT_EQ(rests(r), (std::vector<Item>{{0, 0, 2, 0}, {0, 24, 2, 0}}));
  // A one-beat pickup of sixteenths.
  m.ticks = 24;
  m.start_ms = 1500.0;
  const std::vector<DrumScoreEvent> sixteenths = {hit(1500), hit(1625), hit(1750), hit(1875)};
  const MeasureRhythm fill = measure_rhythm(sixteenths, m);
  EXPECT_EQ(chords(fill), (std::vector<Item>{{0, 0, 4, 0}, {0, 6, 4, 0}, {0, 12, 4, 0}, {0, 18, 4, 0}}));
  EXPECT_TRUE(fill.rests.empty());
}

TEST(MeasureRhythm, EmptyMeasureIsOneWholeMeasureRest) {
  const MeasureRhythm r = measure_rhythm({}, meter(3, 4));
  ASSERT_EQ(r.rests.size(), 1u);
  EXPECT_TRUE(r.rests[0].whole_measure);
  EXPECT_EQ(r.rests[0].length, 72u);
  EXPECT_TRUE(r.chords.empty());
}

TEST(MeasureRhythm, ChordsKeepTheirHitsInInputOrder) {
  const std::vector<DrumScoreEvent> hits = {hit(0, DrumKitPiece::Kick), hit(0, DrumKitPiece::ClosedHat),
                                            hit(0, DrumKitPiece::Snare), hit(500, DrumKitPiece::OpenHat)};
  const MeasureRhythm r = measure_rhythm(hits, meter());
  ASSERT_EQ(r.chords.size(), 3u);
  EXPECT_EQ(r.chords[0].hits, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(r.chords[1].hits, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(r.chords[2].hits, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(r.chords[2].voice, 1);
}

TEST(UnitMinSpaces, KeepsTheEngravingMinimumBetweenOnsetsOfAVoice) {
  struct Case {
    const char* name;
    std::vector<DrumScoreEvent> hits;
    float first_beat;  // staff spaces
  };
  const float s = kMinOnsetSpacing;  // two half heads and the white between
  const float ghost_beside = kParenthesisReach + kHalfHead + kClearance;
  const auto ghost = [](double beats) { return hit(beats * 500.0, DrumKitPiece::Snare, DrumArticulation::Ghost); };
  const Case cases[] = {
      // A beat holds at least the room of a rest.
      {"a quarter", at_beats({0, 1, 2, 3}), 1.5f},
      {"eighths", at_beats({0, 0.5, 1, 2, 3}), 2.0f * s},
      {"sixteenths", at_beats({0, 0.25, 0.5, 0.75, 1, 2, 3}), 4.0f * s},
      {"a ghost's parentheses", {hit(0), ghost(0.25), hit(500), hit(1000), hit(1500)}, 4.0f * ghost_beside},
      {"two ghosts side by side", {ghost(0), ghost(0.25), hit(500), hit(1000), hit(1500)},
       4.0f * (2.0f * kParenthesisReach + kClearance)},
      // The dotted eighth's dot stands in a gap three times as wide: the sixteenth decides.
      {"dotted eighth", at_beats({0, 0.75, 1, 2, 3}), 4.0f * s},
      // A lone eighth after a rest carries its flag into the gap to the next beat.
      {"a flagged eighth after a rest", at_beats({0.5, 1, 2, 3}), 2.0f * (kFlagReach + kHalfHead + kClearance)},
      // The kick's voice is measured apart from the hands'.
      {"kick beside a snare", {hit(0), hit(125, DrumKitPiece::Kick), hit(500), hit(1000), hit(1500)}, 1.5f},
  };
  for (const Case& c : cases) {
    const MeasureRhythm r = measure_rhythm(c.hits, meter());
    const auto need = unit_min_spaces(r, c.hits);
    ASSERT_EQ(need.size(), 4u) << c.name;
    EXPECT_NEAR(need[0], c.first_beat, 1e-4f) << c.name;
    EXPECT_NEAR(min_content_spaces(r, c.hits), need[0] + need[1] + need[2] + need[3], 1e-4f) << c.name;
  }
}

TEST(UnitWidths, ShareByLengthRaiseADenseBeatAndShrinkAllWhenTooNarrow) {
  struct Case {
    std::uint8_t numerator, denominator;
    std::vector<float> least;
    float content;
    std::vector<float> widths;
  };
  const Case cases[] = {
      {4, 4, {10, 10, 10, 10}, 100.0f, {25, 25, 25, 25}},
      {4, 4, {40, 10, 10, 10}, 100.0f, {40, 20, 20, 20}},
      // Raising one beat can push another below its own least.
      {4, 4, {60, 20, 5, 5}, 100.0f, {60, 20, 10, 10}},
      {4, 4, {100, 50, 25, 25}, 100.0f, {50, 25, 12.5f, 12.5f}},
      // 7/8: the last beat is half as long and gets half a share.
      {7, 8, {0, 0, 0, 0}, 70.0f, {20, 20, 20, 10}},
  };
  for (const Case& c : cases) {
    const auto got = unit_widths(measure_rhythm({}, meter(c.numerator, c.denominator)), c.least, c.content);
    ASSERT_EQ(got.size(), c.widths.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 1e-4f) << c.least[0] << " beat " << i;
  }
}

}  // namespace

namespace {

// Beats of hats (voice 0) at these thirds of each beat: "0 2" is a swung pair.
std::vector<DrumScoreEvent> thirds(std::vector<std::vector<int>> beats, DrumKitPiece piece = DrumKitPiece::ClosedHat) {
  std::vector<DrumScoreEvent> out;
  for (std::size_t b = 0; b < beats.size(); ++b) {
    for (int t : beats[b]) out.push_back(hit(500.0 * static_cast<double>(b) + 500.0 * t / 3.0, piece));
  }
  return out;
}

}  // namespace

TEST(MeasureRhythm, SwungPairsAreWrittenAsStraightEighthsUnderTheSwingMark) {
  struct Case {
    const char* name;
    std::vector<DrumScoreEvent> hits;
    MeasureFeel feel;
    std::vector<int> ticks;         // the hands' chords
    std::vector<int> tuplet_ticks;  // the beats still under a tuplet
  };
  std::vector<DrumScoreEvent> with_sixteenths = thirds({{0, 2}, {0, 2}, {0, 2}});
  for (double ms : {1500.0, 1625.0, 1750.0, 1875.0}) with_sixteenths.push_back(hit(ms, DrumKitPiece::ClosedHat));
  std::vector<DrumScoreEvent> feet = thirds({{0, 2}, {0, 2}, {0, 2}, {0, 2}});
  feet.push_back(hit(500.0 + 1000.0 / 3.0, DrumKitPiece::Kick));
  const Case cases[] = {
      {"a shuffle", thirds({{0, 2}, {0, 2}, {0, 2}, {0, 2}}), MeasureFeel::Swung, {0, 12, 24, 36, 48, 60, 72, 84}, {}},
      {"the short notes alone", thirds({{2}, {2}, {0, 2}, {0}}), MeasureFeel::Swung, {12, 36, 48, 60, 72}, {}},
      {"a shuffle's triplet fill keeps its tuplet", thirds({{0, 2}, {0, 2}, {0, 1, 2}, {0, 2}}), MeasureFeel::Swung,
       {0, 12, 24, 36, 48, 56, 64, 72, 84}, {48}},
      {"the feet swing with the hands", feet, MeasureFeel::Swung, {0, 12, 24, 36, 48, 60, 72, 84}, {}},
      {"triplets throughout", thirds({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2}}), MeasureFeel::Other,
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 88}, {0, 24, 48, 72}},
      {"pairs beside straight sixteenths mix", with_sixteenths, MeasureFeel::Other,
       {0, 16, 24, 40, 48, 64, 72, 78, 84, 90}, {0, 24, 48}},
      {"straight eighths", at_beats({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}), MeasureFeel::Other,
       {0, 12, 24, 36, 48, 60, 72, 84}, {}},
      {"quarters", at_beats({0, 1, 2, 3}), MeasureFeel::Plain, {0, 24, 48, 72}, {}},
  };
  for (const Case& c : cases) {
    const MeasureRhythm r = measure_rhythm(c.hits, meter(4, 4, 3));
    EXPECT_EQ(r.feel, c.feel) << c.name;
    std::vector<int> ticks, tuplet_ticks;
    for (const auto& chord : r.chords) {
      if (chord.voice == 0) ticks.push_back(static_cast<int>(chord.tick));
    }
    for (const auto& t : r.tuplets) tuplet_ticks.push_back(static_cast<int>(t.tick));
    EXPECT_EQ(ticks, c.ticks) << c.name;
    EXPECT_EQ(tuplet_ticks, c.tuplet_ticks) << c.name;
    if (c.feel == MeasureFeel::Swung && c.tuplet_ticks.empty()) {
      for (const auto& chord : r.chords) EXPECT_LE(chord.value, 3) << c.name << ": eighths and longer only";
    }
  }
}

TEST(MarkSwingPassages, AMarkWhereSwingBeginsAgain) {
  const MeasureFeel feels[] = {MeasureFeel::Plain, MeasureFeel::Swung, MeasureFeel::Swung, MeasureFeel::Plain,
                               MeasureFeel::Swung, MeasureFeel::Other, MeasureFeel::Plain, MeasureFeel::Swung};
  std::vector<MeasureRhythm> measures(std::size(feels));
  for (std::size_t i = 0; i < measures.size(); ++i) measures[i].feel = feels[i];
  mark_swing_passages(measures);
  std::vector<bool> marks;
  for (const auto& m : measures) marks.push_back(m.swing_mark);
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false, false, false, false, false, true}));
}
