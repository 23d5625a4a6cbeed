/*
 * Pins down the score model's arithmetic: the limits normalize() applies, bar and beat positions,
 * grid snapping, note numbers and enum names. Most tests run a table of inputs and expected
 * results through a fresh default score, which is 120 BPM in 4/4, so a beat is 500 ms and a bar
 * 2000 ms unless a case says otherwise. The extreme inputs (NaN, infinity, the largest 64-bit
 * time) are there to show that results saturate or fall back instead of wrapping.
 */
#include "score_core/drum_score.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace score_core;
constexpr auto kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// Sets the fields directly instead of going through DrumScoreEvent::create, so out-of-range values
// reach the code under test unclamped. Velocity, confidence and the rest keep the struct's
// defaults.
DrumScoreEvent hit(std::string id, std::uint64_t t, DrumKitPiece piece = DrumKitPiece::Snare,
                   std::uint64_t duration = 90) {
  DrumScoreEvent e;
  e.id = std::move(id);
  e.timestamp_ms = t;
  e.duration_ms = duration;
  e.piece = piece;
  return e;
}

TEST(Normalize, ClampsTempoAndReplacesInvalidMeter) {
  struct Case { float tempo; float expected; };
  // Finite tempos are clamped to 20..320, but NaN and infinity both become 120; infinity is not
  // treated as a very large tempo and cut to 320.
  for (const auto& c : {Case{std::nanf(""), 120}, Case{INFINITY, 120}, Case{5, 20}, Case{400, 320}, Case{106, 106}}) {
    DrumScore score;
    score.tempo_bpm = c.tempo;
    score.normalize();
    EXPECT_EQ(score.tempo_bpm, c.expected) << c.tempo;
  }
  struct Meter { std::uint8_t n, d; bool stays; };
  // A meter needs a non-zero numerator and a power-of-two denominator, else the whole signature
  // becomes 4/4. 255/128 is the largest pair that fits in 8 bits.
  for (const auto& m : {Meter{0, 4, false}, Meter{3, 0, false}, Meter{5, 6, false}, Meter{7, 8, true},
                        Meter{12, 16, true}, Meter{255, 128, true}}) {
    DrumScore score;
    score.time_signature = {m.n, m.d};
    score.normalize();
    const TimeSignature expected = m.stays ? TimeSignature{m.n, m.d} : TimeSignature{4, 4};
    EXPECT_EQ(score.time_signature, expected) << int(m.n) << "/" << int(m.d);
  }
}

TEST(Normalize, PutsEveryHitWithinItsLimits) {
  struct Case { std::uint64_t duration; std::uint8_t velocity; float confidence;
                std::uint64_t want_duration; std::uint8_t want_velocity; float want_confidence; };
  // The limits are 1..10000 ms, velocity 1..127 and confidence 0..1. A non-finite confidence
  // becomes 0, so NaN never passes for a certain hit.
  const Case cases[] = {
      {0, 0, -0.5f, 1, 1, 0.0f},
      {20000, 200, std::nanf(""), 10000, 127, 0.0f},
      {500, 64, 1.5f, 500, 64, 1.0f},
      {10, 127, -INFINITY, 10, 127, 0.0f},
  };
  for (const auto& c : cases) {
    DrumScore score;
    auto e = hit("a", 0);
    e.duration_ms = c.duration;
    e.velocity = c.velocity;
    e.confidence = c.confidence;
    score.events = {e};
    score.normalize();
    EXPECT_EQ(score.events[0].duration_ms, c.want_duration);
    EXPECT_EQ(score.events[0].velocity, c.want_velocity);
    EXPECT_EQ(score.events[0].confidence, c.want_confidence);
    // The factory applies the same limits.
    const auto made = DrumScoreEvent::create("a", 0, c.duration, DrumKitPiece::Kick, DrumArticulation::Normal,
                                             c.velocity, c.confidence, DrumEventSource::Manual);
    EXPECT_EQ(made.duration_ms, c.want_duration);
    EXPECT_EQ(made.velocity, c.want_velocity);
    EXPECT_EQ(made.confidence, c.want_confidence);
  }
}

TEST(Normalize, SortsByTimeThenPieceThenIdBytesStably) {
  DrumScore score;
  // The twins share time, piece and id and differ only in velocity, so their final order shows
  // whether the sort is stable.
  auto twin_a = hit("same", 50, DrumKitPiece::Ride);
  twin_a.velocity = 1;
  auto twin_b = hit("same", 50, DrumKitPiece::Ride);
  twin_b.velocity = 2;
  // "first" has the last piece in enum order but leads because time is compared first. At 10 ms
  // the kick "z" precedes the snares whatever its id, and "hit-10" sorts before "hit-9" because
  // ids compare byte by byte, not as numbers.
  score.events = {hit("hit-9", 10), hit("hit-10", 10), hit("z", 10, DrumKitPiece::Kick), twin_a, twin_b,
                  hit("first", 0, DrumKitPiece::HighTom), hit("\xc3\xa9", 10), hit("hit-1", 10)};
  score.normalize();
  std::vector<std::string> ids;
  for (const auto& e : score.events) ids.push_back(e.id);
  // Bytes compare unsigned: the two-byte UTF-8 id sorts after every ASCII id.
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "z", "hit-1", "hit-10", "hit-9", "\xc3\xa9", "same", "same"}));
  EXPECT_EQ(score.events[6].velocity, 1);
  EXPECT_EQ(score.events[7].velocity, 2);
}

TEST(Normalize, RaisesButNeverLowersTheDuration) {
  struct Case { std::uint64_t duration; std::vector<DrumScoreEvent> events; std::uint64_t expected; };
  // The duration grows to the latest hit's end, 1000 + 500 = 1500 in the first case. An end past
  // the 64-bit range stops at the maximum, and a longer stored duration such as 9000 is kept as
  // trailing silence.
  const Case cases[] = {
      {1000, {hit("a", 1000, DrumKitPiece::Snare, 500)}, 1500},
      {0, {hit("a", kMaxU64, DrumKitPiece::Snare, 7)}, kMaxU64},
      {9000, {hit("a", 100)}, 9000},
      {0, {}, 0},
      {777, {}, 777},
  };
  for (const auto& c : cases) {
    DrumScore score;
    score.duration_ms = c.duration;
    score.events = c.events;
    score.normalize();
    EXPECT_EQ(score.duration_ms, c.expected);
    // Normalizing twice must change nothing more, so callers can repeat it without the score
    // drifting.
    auto again = score;
    again.normalize();
    EXPECT_EQ(again, score);
  }
}

TEST(BeatArithmetic, MeasuresFollowTempoAndMeter) {
  DrumScore score;
  EXPECT_DOUBLE_EQ(score.beat_ms(), 500.0);
  EXPECT_DOUBLE_EQ(score.measure_ms(), 2000.0);
  // 6/8 holds 6 * 4 / 8 = 3 quarter beats, and the tempo counts quarters, so the bar is 3 * 500 =
  // 1500 ms.
  score.time_signature = {6, 8};
  EXPECT_DOUBLE_EQ(score.measure_ms(), 1500.0);
  EXPECT_DOUBLE_EQ(TimeSignature::quarter_beats_per_measure(7, 8), 3.5);
  score.tempo_bpm = 1000;  // the arithmetic clamps, the stored value stays
  EXPECT_DOUBLE_EQ(score.beat_ms(), 60000.0 / 320.0);
  EXPECT_EQ(score.tempo_bpm, 1000);

  struct Case { std::uint64_t duration; std::uint64_t measures; };
  // A started bar counts as a whole one, so 4001 ms needs 3 bars, and an empty score still has 1.
  // The last case is 2^64 / 2000 = 9223372036854775.8, rounded up.
  for (const auto& c : {Case{0, 1}, Case{4000, 2}, Case{4001, 3}, Case{kMaxU64, 9223372036854776ull}}) {
    DrumScore s;
    s.duration_ms = c.duration;
    EXPECT_EQ(s.measure_count(), c.measures) << c.duration;
  }
  DrumScore nan_tempo;
  nan_tempo.tempo_bpm = std::nanf("");
  nan_tempo.duration_ms = 5;
  EXPECT_EQ(nan_tempo.measure_count(), 5u);  // NaN measure length falls back to 1 ms
}

TEST(BarOne, BarsCountFromTheFirstDownbeatWithAPickupBefore) {
  // 120 BPM 4/4: a bar is 2000 ms; bar 1 at 1500 ms.
  DrumScore score;
  // Bar n starts at 1500 + (n - 1) * 2000, which makes bar 0 start at -500; bar starts therefore
  // have to be signed. From bar 1 to the end are 4100 ms, or 3 started bars.
  score.bar_one_ms = 1500;
  score.duration_ms = 5600;
  EXPECT_DOUBLE_EQ(score.bar_start_ms(1), 1500.0);
  EXPECT_DOUBLE_EQ(score.bar_start_ms(3), 5500.0);
  EXPECT_DOUBLE_EQ(score.bar_start_ms(0), -500.0);
  struct Case { double t; double lead; std::int64_t bar; };
  // The lead is added to the time before the bar is chosen: 1499 + 10 is past 1500 and so in bar
  // 1. The division must round down, not toward zero: (-5 - 1500) / 2000 is about -0.75, which
  // belongs to bar 0. NaN also gives bar 0.
  for (const auto& c : {Case{0, 0, 0}, Case{1499, 0, 0}, Case{1499, 10, 1}, Case{1500, 0, 1}, Case{3499, 0, 1},
                        Case{3500, 0, 2}, Case{-5, 0, 0}, Case{std::nan(""), 0, 0}}) {
    EXPECT_EQ(score.bar_at(c.t, c.lead), c.bar) << c.t;
  }
  // Silence before bar 1 is no bar: bars 1..3 span 1500..7500.
  EXPECT_FALSE(score.has_pickup());
  EXPECT_EQ(score.first_bar(), 1);
  EXPECT_EQ(score.measure_count(), 3u);
  // A hit a beat before bar 1 makes a pickup bar; one a hair before it does not.
  score.events = {hit("late", 1497)};
  EXPECT_FALSE(score.has_pickup(10.0));
  EXPECT_TRUE(score.has_pickup());
  // Counted as the chart counts it: that hit is bar 1's downbeat there, not a bar of its own.
  EXPECT_EQ(score.measure_count(10.0), 3u);
  EXPECT_EQ(score.measure_count(), 4u);
  // 1000 ms is well outside the 10 ms lead, so this hit makes bar 0 the first bar with or without
  // it.
  score.events = {hit("pickup", 1000), hit("one", 1500)};
  EXPECT_TRUE(score.has_pickup(10.0));
  EXPECT_EQ(score.first_bar(10.0), 0);
  EXPECT_EQ(score.measure_count(), 4u);
}

TEST(BarOne, NormalizeLeavesAtMostOnePickupBar) {
  struct Case { std::uint64_t bar_one; std::uint64_t first_hit; std::uint64_t want; };
  // Bar 1 moves earlier by whole bars until it is less than one bar after the first hit, which
  // keeps the bar lines in phase. From 5500 with a hit at 1000, two bars come off and leave 1500.
  // A gap of exactly two bars, 4500 against 500, closes fully, while 2600 against 700 is only 1900
  // ms and stays.
  for (const auto& c : {Case{1500, 1000, 1500}, Case{1500, 1500, 1500}, Case{5500, 1000, 1500}, Case{4500, 500, 500},
                        Case{2000, 0, 0}, Case{9000, 0, 1000}, Case{2600, 700, 2600}}) {
    DrumScore score;
    score.bar_one_ms = c.bar_one;
    score.events = {hit("a", c.first_hit)};
    score.normalize();
    EXPECT_EQ(score.bar_one_ms, c.want) << c.bar_one << " " << c.first_hit;
  }
  DrumScore silent;  // no hits: bar 1 stays where it was put
  silent.bar_one_ms = 9000;
  silent.normalize();
  EXPECT_EQ(silent.bar_one_ms, 9000u);
}

TEST(BarOne, TheGridIsLaidFromBarOne) {
  // Sixteenths at 120 BPM are 125 ms; bar 1 at 1010 ms puts them on 1010 + 125k.
  DrumScore score;
  score.bar_one_ms = 1010;
  // The hit before bar 1 snaps on the same grid extended backwards: 900 is 110 ms early, nearest
  // to one step back at 885. The result comes back sorted by time, so this third input is
  // events[0] below.
  score.events = {hit("a", 1020), hit("b", 1130), hit("c", 900)};
  const auto result = score.quantized(4, 1.0f);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->events[0].timestamp_ms, 885u);
  EXPECT_EQ(result->events[1].timestamp_ms, 1010u);
  EXPECT_EQ(result->events[2].timestamp_ms, 1135u);
  EXPECT_EQ(result->bar_one_ms, 1010u);
}

TEST(NewEmpty, ClampsTempoAndBars) {
  struct Case { float tempo; std::uint64_t bars; float want_tempo; std::uint64_t want_ms; };
  // New scores use a narrower tempo range, 40..260, than normalize() does, and at least one bar.
  // At 106 BPM, 8 bars last 32 * 60000 / 106 = 18113.2 ms, stored as 18113.
  for (const auto& c : {Case{120, 8, 120, 16000}, Case{120, 0, 120, 2000}, Case{20, 1, 40, 6000},
                        Case{300, 1, 260, 923}, Case{106, 8, 106, 18113}}) {
    const auto score = DrumScore::new_empty("Placeholder", c.tempo, c.bars);
    EXPECT_EQ(score.title, "Placeholder");
    EXPECT_EQ(score.tempo_bpm, c.want_tempo);
    EXPECT_EQ(score.duration_ms, c.want_ms) << c.tempo << " " << c.bars;
    EXPECT_TRUE(score.events.empty());
  }
  // The length of this many bars exceeds 64 bits and must stop at the maximum.
  EXPECT_EQ(DrumScore::new_empty("x", 120, kMaxU64).duration_ms, kMaxU64);
}

TEST(Quantized, SnapsWithStrength) {
  struct Case { std::uint64_t t, d; float strength; std::uint64_t want_t, want_d; };
  // Strength is the share of the way to the grid: at 0.5, 130 moves halfway to 125, and 127.5
  // rounds to 128. Durations move likewise toward at least one 125 ms step, so 40 becomes 82.5 and
  // rounds to 83. Strength is clamped to 0..1, with NaN taken as 1. The 62 and 63 cases sit on
  // either side of the midpoint, 62.5.
  const Case cases[] = {
      {130, 40, 1.0f, 125, 125}, {130, 40, 0.5f, 128, 83}, {130, 40, 0.0f, 130, 40},
      {62, 40, 1.0f, 0, 125},    {63, 40, 1.0f, 125, 125}, {130, 40, std::nanf(""), 125, 125},
      {130, 40, 7.0f, 125, 125}, {130, 40, -1.0f, 130, 40},
  };
  for (const auto& c : cases) {
    DrumScore score;
    score.events = {hit("a", c.t, DrumKitPiece::Snare, c.d)};
    const auto result = score.quantized(4, c.strength);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->events[0].timestamp_ms, c.want_t) << c.t << " s=" << c.strength;
    EXPECT_EQ(result->events[0].duration_ms, c.want_d) << c.t << " s=" << c.strength;
    EXPECT_EQ(score.events[0].timestamp_ms, c.t);  // the original is untouched
  }
}

TEST(Quantized, RejectsSubdivisionsOutsideOneToSixteen) {
  DrumScore score;
  score.events = {hit("a", 130)};
  for (std::uint8_t sub : {0, 17, 255}) {
    const auto result = score.quantized(sub, 1.0f);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(to_string(result.error()), "quantization subdivisions must be between 1 and 16");
  }
  EXPECT_TRUE(score.quantized(16, 1.0f).has_value());
}

// The grid must be laid with the fallback tempo of 120, not with NaN, or the snapped times would
// be meaningless. At 125 ms per step, 1130 lands on step 9, which is 1125.
TEST(Quantized, KeepsHitsApartWhenTheTempoIsNotFinite) {
  DrumScore score;
  score.tempo_bpm = std::nanf("");
  score.events = {hit("a", 130), hit("b", 1130)};
  const auto result = score.quantized(4, 1.0f);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->events[0].timestamp_ms, 125u);
  EXPECT_EQ(result->events[1].timestamp_ms, 1125u);
  EXPECT_EQ(result->tempo_bpm, 120.0f);
}

// Where normalize() silently replaces a bad meter, validate reports it with both numbers in the
// text.
TEST(TimeSignatureValidate, NamesBothNumbers) {
  EXPECT_TRUE(TimeSignature::validate(7, 8).has_value());
  const auto bad = TimeSignature::validate(5, 6);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(to_string(bad.error()),
            "time signature must use a positive numerator and power-of-two denominator, got 5/6");
  EXPECT_FALSE(TimeSignature::validate(0, 4).has_value());
}

TEST(GeneralMidiNote, MapsPiecesAndTheThreeExceptions) {
  struct Case { DrumKitPiece piece; DrumArticulation art; int note; };
  using P = DrumKitPiece;
  using A = DrumArticulation;
  // Articulation changes the note only for snare rimshot, snare side stick and ride bell. The same
  // articulations on other pieces are ignored: a high tom rimshot stays 50 and a crash bell stays
  // 49.
  const Case cases[] = {
      {P::Kick, A::Accent, 36},     {P::Snare, A::Normal, 38},   {P::Snare, A::Ghost, 38},
      {P::Snare, A::Rimshot, 37},   {P::Snare, A::SideStick, 37}, {P::ClosedHat, A::Normal, 42},
      {P::OpenHat, A::Normal, 46},  {P::PedalHat, A::Normal, 44}, {P::Ride, A::Normal, 51},
      {P::Ride, A::Bell, 53},       {P::Crash, A::Choke, 49},    {P::LowTom, A::Normal, 45},
      {P::MidTom, A::Normal, 47},   {P::HighTom, A::Rimshot, 50}, {P::Crash, A::Bell, 49},
  };
  for (const auto& c : cases) EXPECT_EQ(general_midi_note(c.piece, c.art), c.note) << to_string(c.piece);
}

// The second argument is the least result, so an empty list returns it unchanged. The last case
// would wrap around to 48 if the sum did not saturate.
TEST(MaxNoteEnd, SaturatesAndKeepsTheStart) {
  const std::vector<DrumScoreEvent> events = {hit("a", 100, DrumKitPiece::Kick, 50), hit("b", 10, DrumKitPiece::Kick, 20)};
  EXPECT_EQ(max_note_end(events, 0), 150u);
  EXPECT_EQ(max_note_end(events, 9999), 9999u);
  EXPECT_EQ(max_note_end({}, 3), 3u);
  const std::vector<DrumScoreEvent> last = {hit("a", kMaxU64 - 1, DrumKitPiece::Kick, 50)};
  EXPECT_EQ(max_note_end(last, 0), kMaxU64);
}

TEST(DrumKinds, StringsRoundTripExactly) {
  // The cast from index to enum holds only while kPieceNames lists names in enumerator order;
  // reordering either one alone breaks stored scores.
  for (std::size_t i = 0; i < kPieceNames.size(); ++i) EXPECT_EQ(piece_from_string(kPieceNames[i]), DrumKitPiece(i));
  EXPECT_EQ(piece_from_string("Kick"), std::nullopt);
  EXPECT_EQ(articulation_from_string("side_stick"), DrumArticulation::SideStick);
  EXPECT_EQ(source_from_string("internal"), DrumEventSource::Internal);
  EXPECT_EQ(source_from_string("manual"), DrumEventSource::Manual);
  EXPECT_EQ(source_from_string("Manual"), std::nullopt);
}

}  // namespace
