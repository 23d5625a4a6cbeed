#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "onset_core/beat_decoder.hpp"
#include "onset_core/drum_hits.hpp"

namespace {

using onset_core::BeatActivations;
using onset_core::BeatDecoding;
using onset_core::decode_beats;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;
using score_core::TimeSignature;

constexpr float kFps = 100.0f;

// Activations as a net gives them: a bump of a frame or two on each beat (downbeats in both
// outputs), a low floor elsewhere.
struct Track {
  std::vector<float> beat;
  std::vector<float> downbeat;
  BeatActivations view() const { return {beat, downbeat, kFps}; }
};

void bump(std::vector<float>& v, double seconds, float height) {
  const double centre = seconds * kFps;
  for (long t = std::lround(centre) - 3; t <= std::lround(centre) + 3; ++t) {
    if (t < 0 || t >= static_cast<long>(v.size())) continue;
    const double d = static_cast<double>(t) - centre;
    v[static_cast<std::size_t>(t)] = std::max(v[static_cast<std::size_t>(t)], height * static_cast<float>(std::exp(-d * d / 1.5)));
  }
}

struct Groove {
  double beat_bpm = 120.0;      // notated beats a minute
  int beats_per_bar = 4;
  double seconds = 30.0;        // length of the recording
  double first_beat_s = 0.5;
  int first_position = 0;       // bar position of the first beat
  double played_s = 0.0;        // beats sound until here (0: to the end)
  float beat_height = 0.9f;
  float downbeat_height = 0.85f;
};

Track track_of(const Groove& g) {
  const auto frames = static_cast<std::size_t>(g.seconds * kFps);
  Track t{std::vector<float>(frames, 0.01f), std::vector<float>(frames, 0.01f)};
  const double beat_s = 60.0 / g.beat_bpm;
  const double end = g.played_s > 0.0 ? g.played_s : g.seconds;
  int position = g.first_position;
  for (double s = g.first_beat_s; s < end; s += beat_s, position = (position + 1) % g.beats_per_bar) {
    bump(t.beat, s, g.beat_height);
    if (position == 0) bump(t.downbeat, s, g.downbeat_height);
  }
  return t;
}

// A hit on every `per_beat`-th of each beat from `from_s`.
std::vector<DrumScoreEvent> hits_of(const Groove& g, int per_beat, double from_s) {
  std::vector<DrumScoreEvent> out;
  const double step = 60.0 / g.beat_bpm / per_beat;
  const double end = g.played_s > 0.0 ? g.played_s : g.seconds;
  for (double s = from_s; s < end - 0.01; s += step) {
    DrumScoreEvent e;
    e.timestamp_ms = static_cast<std::uint64_t>(std::llround(s * 1000.0));
    e.piece = DrumKitPiece::ClosedHat;
    out.push_back(e);
  }
  return out;
}

struct Expected {
  float tempo_bpm;
  TimeSignature meter;
  std::uint64_t bar_one_ms;
};

void expect_decoded(const BeatDecoding& d, const Expected& e, const std::string& name) {
  ASSERT_TRUE(d.tempo_detected) << name;
  EXPECT_NEAR(d.tempo_bpm, e.tempo_bpm, 0.5f) << name;
  EXPECT_EQ(d.time_signature, e.meter) << name;
  EXPECT_NEAR(static_cast<double>(d.bar_one_ms), static_cast<double>(e.bar_one_ms), 15.0) << name;
}

TEST(BeatDecoder, ReadsTempoMeterAndBarOneOfCleanActivations) {
  struct Case {
    const char* name;
    Groove groove;
    int hits_per_beat;  // 0: no hits given
    Expected expected;
  };
  const Case cases[] = {
      {"4/4 at 72", {72.0, 4, 30.0, 0.5}, 4, {72.0f, {4, 4}, 500}},
      {"4/4 at 120", {120.0, 4, 30.0, 0.5}, 2, {120.0f, {4, 4}, 500}},
      {"4/4 at 176", {176.0, 4, 30.0, 0.5}, 2, {176.0f, {4, 4}, 500}},
      {"4/4 at a fractional 97.3", {97.3, 4, 30.0, 0.25}, 0, {97.3f, {4, 4}, 250}},
      {"3/4 at 150", {150.0, 3, 30.0, 0.5}, 2, {150.0f, {3, 4}, 500}},
      {"3/4 at 96", {96.0, 3, 30.0, 0.5}, 0, {96.0f, {3, 4}, 500}},
      // Dotted quarters at 60, the eighths in threes: 90 quarter notes a minute.
      {"6/8 at a dotted quarter of 60", {60.0, 2, 30.0, 0.5}, 3, {90.0f, {6, 8}, 500}},
      {"6/8 at a dotted quarter of 80", {80.0, 2, 30.0, 0.5}, 3, {120.0f, {6, 8}, 500}},
      // The first beat is the fourth of its bar: bar 1 is on the second beat.
      {"a pickup of one beat", {120.0, 4, 30.0, 0.5, 3}, 2, {120.0f, {4, 4}, 1000}},
      {"a late start after silence", {110.0, 4, 30.0, 6.0}, 2, {110.0f, {4, 4}, 6000}},
  };
  for (const Case& c : cases) {
    const Track t = track_of(c.groove);
    const auto hits = c.hits_per_beat > 0 ? hits_of(c.groove, c.hits_per_beat, c.groove.first_beat_s)
                                          : std::vector<DrumScoreEvent>{};
    expect_decoded(decode_beats(t.view(), hits), c.expected, c.name);
  }
}

// The decoded beats keep to the activations' beats, bar positions counted from bar 1.
TEST(BeatDecoder, PutsEveryBeatOnItsFrameWithItsBarPosition) {
  const Groove g{100.0, 4, 12.0, 0.3};
  const Track t = track_of(g);
  const BeatDecoding d = decode_beats(t.view(), {});
  ASSERT_TRUE(d.tempo_detected);
  ASSERT_GE(d.beats.size(), 19u);
  for (std::size_t i = 0; i < d.beats.size(); ++i) {
    EXPECT_NEAR(d.beats[i].time_ms, 300.0 + 600.0 * static_cast<double>(i), 6.0) << i;
    EXPECT_EQ(d.beats[i].bar_position, i % 4) << i;
  }
}

// Hits before the first downbeat make a pickup; none there, none is made. Bar 1 never lies a
// bar or more after the first hit, and a hit a little early on it belongs to it.
TEST(BeatDecoder, BarOneFollowsTheFirstHits) {
  struct Case {
    const char* name;
    int first_position;
    double hits_from_s;
    std::uint64_t bar_one_ms;
  };
  // Beats from 0.5 s at 120 BPM.
  const Case cases[] = {
      {"the hits start on the first downbeat", 2, 1.5, 1500},
      {"a pickup of two beats", 2, 0.5, 1500},
      {"the net misses the first downbeat", 0, 0.5, 500},
      {"the hits start a bar after the beats", 0, 2.5, 2500},
      {"the first hit 20 ms early on bar 1", 0, 2.48, 2500},
  };
  for (const Case& c : cases) {
    Groove g{120.0, 4, 20.0, 0.5, c.first_position};
    const Track t = track_of(g);
    // The net missed the first downbeat of a recording whose hits start before it.
    Track blind = t;
    if (c.first_position == 0 && c.hits_from_s < 1.0) {
      for (std::size_t i = 0; i < 100; ++i) blind.downbeat[i] = 0.01f;
    }
    const BeatDecoding d = decode_beats(blind.view(), hits_of(g, 2, c.hits_from_s));
    ASSERT_TRUE(d.tempo_detected) << c.name;
    EXPECT_NEAR(static_cast<double>(d.bar_one_ms), static_cast<double>(c.bar_one_ms), 15.0) << c.name;
  }
}

// Activations as a real take gives them: beats of uneven height a frame off now and then,
// spurious peaks between them, a stretch where the net hears nothing, a two-second fill.
TEST(BeatDecoder, HoldsOneTempoThroughNoiseGapsAndShortTakes) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  Groove noisy{128.0, 4, 40.0, 0.4};
  Track t = track_of(noisy);
  for (auto& v : t.beat) v = 0.01f;
  for (auto& v : t.downbeat) v = 0.01f;
  int position = 0;
  for (double s = 0.4; s < 40.0; s += 60.0 / 128.0, position = (position + 1) % 4) {
    const double off = (unit(rng) - 0.5) * 0.02;
    bump(t.beat, s + off, static_cast<float>(0.55 + 0.4 * unit(rng)));
    if (position == 0) bump(t.downbeat, s + off, static_cast<float>(0.5 + 0.4 * unit(rng)));
  }
  for (int k = 0; k < 120; ++k) {
    const double s = unit(rng) * 40.0;
    bump(t.beat, s, static_cast<float>(0.1 + 0.35 * unit(rng)));
    if (k % 4 == 0) bump(t.downbeat, s, static_cast<float>(0.1 + 0.3 * unit(rng)));
  }
  expect_decoded(decode_beats(t.view(), {}), {128.0f, {4, 4}, 400}, "noisy activations with spurious peaks");

  Groove gap{104.0, 4, 30.0, 0.5};
  Track broken = track_of(gap);
  for (std::size_t i = 1200; i < 1700; ++i) broken.beat[i] = broken.downbeat[i] = 0.0f;
  const BeatDecoding d = decode_beats(broken.view(), {});
  expect_decoded(d, {104.0f, {4, 4}, 500}, "a five-second stretch without activations");
  // After the stretch the bars go on where they were.
  const double bar_ms = 4.0 * 60000.0 / 104.0;
  for (const auto& b : d.beats) {
    if (b.time_ms > 17000.0 && b.bar_position == 0) {
      const double bars = (b.time_ms - 500.0) / bar_ms;
      EXPECT_NEAR(bars, std::round(bars), 0.02) << b.time_ms;
    }
  }

  // A long fast take whose beats the net places a frame off here and there and hears weakly one
  // time in ten: no timing cost on every beat may tip it to half the tempo.
  std::normal_distribution<double> spread(0.0, 0.009);
  Track take{std::vector<float>(18000, 0.02f), std::vector<float>(18000, 0.02f)};
  position = 0;
  for (double s = 0.5; s < 180.0; s += 0.4, position = (position + 1) % 4) {
    const bool weak = unit(rng) < 0.1;
    const double at = s + spread(rng);
    bump(take.beat, at, weak ? 0.15f : static_cast<float>(0.5 + 0.45 * unit(rng)));
    if (position == 0) bump(take.downbeat, at, weak ? 0.15f : static_cast<float>(0.45 + 0.45 * unit(rng)));
  }
  expect_decoded(decode_beats(take.view(), {}), {150.0f, {4, 4}, 500}, "a long fast take with played timing");

  // A break far longer than any skip: the tempo holds across it.
  Groove long_break{131.0, 4, 120.0, 0.5};
  Track apart = track_of(long_break);
  for (std::size_t i = 3000; i < 9000; ++i) apart.beat[i] = apart.downbeat[i] = 0.0f;
  expect_decoded(decode_beats(apart.view(), {}), {131.0f, {4, 4}, 500}, "a minute's break");

  for (const double bpm : {84.0, 110.0, 143.0, 160.0}) {
    // The net hears the fill's last beat only weakly.
    const Groove fill{bpm, 4, 2.4, 0.2, 0, 2.2};
    Track f = track_of(fill);
    const double last = 0.2 + std::floor((2.2 - 0.2) / (60.0 / bpm)) * 60.0 / bpm;
    for (long t = std::lround(last * kFps) - 3; t <= std::lround(last * kFps) + 3; ++t) f.beat[static_cast<std::size_t>(t)] *= 0.4f;
    expect_decoded(decode_beats(f.view(), hits_of(fill, 4, 0.2)), {static_cast<float>(bpm), {4, 4}, 200},
                   "a two-second fill at " + std::to_string(bpm));
  }
}

// Where the beats alone allow two readings, the downbeats and the beats' own strength decide.
TEST(BeatDecoder, TheActivationsSettleHalfDoubleAndFourThirdsReadings) {
  // Every eighth peaks alike; the downbeats come every four quarters: quarters at 90.
  Groove eighths{180.0, 8, 30.0, 0.5};
  Track t = track_of(eighths);
  for (auto& v : t.beat) v = std::min(v, 0.6f);
  expect_decoded(decode_beats(t.view(), hits_of(eighths, 2, 0.5)), {90.0f, {4, 4}, 500},
                 "eighths alike, downbeats every four quarters");

  // The same beats with downbeats every four eighths: a bar of four at 180.
  Groove fast{180.0, 4, 30.0, 0.5};
  Track u = track_of(fast);
  for (auto& v : u.beat) v = std::min(v, 0.6f);
  expect_decoded(decode_beats(u.view(), hits_of(fast, 2, 0.5)), {180.0f, {4, 4}, 500},
                 "eighths alike, downbeats every four eighths");

  // Straight sixteenths at 96, every one a weak peak: not triplets at 128.
  Groove sixteenths{96.0, 4, 30.0, 0.5};
  Track s = track_of(sixteenths);
  for (double x = 0.5; x < 30.0; x += 60.0 / 96.0 / 4.0) bump(s.beat, x, 0.3f);
  expect_decoded(decode_beats(s.view(), hits_of(sixteenths, 4, 0.5)), {96.0f, {4, 4}, 500},
                 "straight sixteenths at 4/3 of a triplet reading");

  // Two beats a bar with straight eighths between them are no 6/8.
  Groove two{100.0, 2, 30.0, 0.5};
  const Track w = track_of(two);
  const BeatDecoding straight = decode_beats(w.view(), hits_of(two, 2, 0.5));
  ASSERT_TRUE(straight.tempo_detected);
  EXPECT_NE(straight.time_signature, (TimeSignature{6, 8}));
  EXPECT_NEAR(straight.tempo_bpm, 100.0f, 0.5f);
  // With the eighths in threes they are.
  EXPECT_EQ(decode_beats(w.view(), hits_of(two, 3, 0.5)).time_signature, (TimeSignature{6, 8}));
}

TEST(BeatDecoder, SilenceAndStrayPeaksHoldNoTempo) {
  struct Case {
    const char* name;
    Track track;
  };
  Track flat{std::vector<float>(3000, 0.0f), std::vector<float>(3000, 0.0f)};
  Track two = flat;
  bump(two.beat, 5.0, 0.9f);
  bump(two.beat, 13.0, 0.8f);
  Track murmur = flat;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> low(0.0f, 0.3f);
  for (auto& v : murmur.beat) v = low(rng);
  const Case cases[] = {
      {"no frames", Track{}},
      {"silence", flat},
      {"two lone peaks", two},
      {"a murmur the net believes nowhere", murmur},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_beats(c.track.view(), {}).tempo_detected) << c.name;
  Track bad = track_of({120.0, 4, 10.0, 0.5});
  EXPECT_FALSE(decode_beats({bad.beat, bad.downbeat, 0.0f}, {}).tempo_detected) << "no frame rate";
}

// The one timing decision: the hits' own reading without activations, the decoder's with them.
TEST(DecideTiming, TheBeatActivationsDecideWhereTheyAreGiven) {
  // Kick and snare on the quarters of a 4/4 groove at 100 BPM from 0.5 s, hats on the eighths.
  const Groove g{100.0, 4, 20.0, 0.5};
  onset_core::DrumHitAnalysis hits;
  hits.events = hits_of(g, 2, 0.5);
  for (std::size_t i = 0; i < hits.events.size(); ++i) {
    if (i % 2 == 0) {
      DrumScoreEvent body = hits.events[i];
      body.piece = i % 4 == 0 ? DrumKitPiece::Kick : DrumKitPiece::Snare;
      body.velocity = 110;
      hits.events.push_back(body);
    }
  }
  std::sort(hits.events.begin(), hits.events.end(),
            [](const auto& a, const auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  const std::vector<float> quiet(static_cast<std::size_t>(20 * 44100), 0.0f);

  onset_core::DrumHitAnalysis from_hits = hits;
  onset_core::decide_timing(quiet, 44100, nullptr, from_hits);
  ASSERT_TRUE(from_hits.tempo_detected);
  EXPECT_NEAR(from_hits.tempo_bpm, 100.0f, 0.5f);

  // The net hears the bars in threes: its reading stands.
  const Track waltz = track_of({100.0, 3, 20.0, 0.5});
  onset_core::DrumHitAnalysis from_beats = hits;
  const BeatActivations view = waltz.view();
  onset_core::decide_timing(quiet, 44100, &view, from_beats);
  ASSERT_TRUE(from_beats.tempo_detected);
  EXPECT_NEAR(from_beats.tempo_bpm, 100.0f, 0.5f);
  EXPECT_EQ(from_beats.time_signature, (TimeSignature{3, 4}));
  EXPECT_NEAR(static_cast<double>(from_beats.bar_one_ms), 500.0, 15.0);

  // Activations without a beat are no tempo, whatever the hits.
  const Track silent{std::vector<float>(2000, 0.0f), std::vector<float>(2000, 0.0f)};
  onset_core::DrumHitAnalysis none = hits;
  const BeatActivations nothing = silent.view();
  onset_core::decide_timing(quiet, 44100, &nothing, none);
  EXPECT_FALSE(none.tempo_detected);
}

}  // namespace
