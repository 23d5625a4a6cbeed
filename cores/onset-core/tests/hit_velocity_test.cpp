#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <string>
#include <vector>

#include "onset_core/drum_hits.hpp"
#include "onset_core/frame_features.hpp"
#include "onset_core/hit_velocity.hpp"

namespace {

using onset_core::PieceLevel;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

std::vector<DrumScoreEvent> hits(DrumKitPiece piece, const std::vector<int>& velocities, std::uint64_t from = 0,
                                 std::uint64_t apart_ms = 250) {
  std::vector<DrumScoreEvent> out;
  for (std::size_t i = 0; i < velocities.size(); ++i) {
    DrumScoreEvent e;
    e.id = std::to_string(i);
    e.timestamp_ms = from + apart_ms * i;
    e.piece = piece;
    e.velocity = static_cast<std::uint8_t>(velocities[i]);
    out.push_back(e);
  }
  return out;
}

std::string accents(const std::vector<DrumScoreEvent>& events) {
  std::string out;
  for (const auto& e : events) out += e.articulation == DrumArticulation::Accent ? 'A' : '.';
  return out;
}

TEST(MarkAccents, OnlyHitsClearlyLouderThanTheirNeighboursOfThePiece) {
  struct Case {
    const char* name;
    std::vector<int> velocities;
    const char* expected;
  };
  const Case cases[] = {
      {"played alike", {100, 96, 104, 100, 98, 103, 101, 97}, "........"},
      {"one stroke above the rest", {90, 92, 88, 118, 91, 89, 90, 92}, "...A...."},
      {"just short of the margin", {90, 92, 88, 104, 91, 89, 90, 92}, "........"},
      {"a steady player's spread of 15 either way", {84, 100, 80, 106, 88, 78, 96, 86}, "........"},
      {"twenty over the louder of the rest", {90, 91, 89, 111, 90, 88, 91, 90}, "...A...."},
      {"loud strokes of the pattern set the level", {62, 80, 62, 96, 62, 80, 62, 96, 62, 80, 62, 96}, "............"},
      {"an accent over the pattern's loud strokes", {62, 80, 62, 96, 62, 80, 62, 118, 62, 80, 62, 96}, ".......A...."},
      {"a ride's loud 2 and 4 are its pattern", {75, 103, 54, 75, 103, 54, 75, 103, 54, 75}, ".........."},
      {"loud and soft in turn is the feel, not accents", {110, 60, 110, 60, 110, 60, 110, 60}, "........"},
      {"a lone hit has nothing to stand against", {127}, "."},
      {"nor do two or three", {60, 110, 62}, "..."},
  };
  for (const Case& c : cases) {
    auto events = hits(DrumKitPiece::ClosedHat, c.velocities);
    for (auto& e : events) e.articulation = DrumArticulation::Accent;  // a stale mark is taken back
    onset_core::mark_accents(events);
    EXPECT_EQ(accents(events), c.expected) << c.name;
  }
}

TEST(MarkAccents, NeighboursAreHitsOfThePieceNearInTime) {
  // Four soft open hats, then a loud one six seconds on: the soft ones are no level for it.
  auto events = hits(DrumKitPiece::OpenHat, {70, 72, 70, 71});
  events.push_back(hits(DrumKitPiece::OpenHat, {110}, 6000).front());
  onset_core::mark_accents(events);
  EXPECT_EQ(accents(events), ".....");
}

TEST(MarkAccents, TheLastHitsAreReadAgainstThePieceBeforeThem) {
  // Kicks a second apart whose level dips for the bar before the last (a bass note under them):
  // the last kick stands only against the dip within a few seconds of it, but as many kicks as a
  // hit mid-take has, back to the loud ones, set its level.
  auto events = hits(DrumKitPiece::Kick, {108, 110, 108, 109, 108, 88, 89, 88, 109}, 0, 1000);
  onset_core::mark_accents(events);
  EXPECT_EQ(accents(events), ".........");
  // The same at the start of a take.
  auto first = hits(DrumKitPiece::Kick, {109, 88, 89, 88, 108, 110, 108, 109, 108}, 0, 1000);
  onset_core::mark_accents(first);
  EXPECT_EQ(accents(first), ".........");
}

TEST(MarkAccents, PiecesAreHeardApartAndOtherMarksStay) {
  // Loud kicks between soft hats accent nothing; a ghost stays a ghost.
  auto events = hits(DrumKitPiece::ClosedHat, {70, 70, 70, 70, 70});
  for (const auto& k : hits(DrumKitPiece::Kick, {120, 120, 120}, 10)) events.push_back(k);
  auto snare = hits(DrumKitPiece::Snare, {100, 30, 100, 100}, 20);
  snare[1].articulation = DrumArticulation::Ghost;
  for (const auto& s : snare) events.push_back(s);
  onset_core::mark_accents(events);
  EXPECT_EQ(accents(events), "............");
  EXPECT_EQ(events[9].articulation, DrumArticulation::Ghost);
}

TEST(MarkAccents, AHitIsAccentedOnlyOnAReadingOfItsOwn) {
  // Hats or toms 250 ms apart (velocities as read). Some hats are heard with a cymbal at their
  // onset, or as open under a crash's ring; a tom is heard where a snare was struck.
  struct Hit {
    std::uint64_t ms;
    DrumKitPiece piece;
    int velocity;
  };
  struct Case {
    const char* name;
    std::vector<Hit> hits;
    const char* expected;
  };
  constexpr auto C = DrumKitPiece::ClosedHat;
  constexpr auto O = DrumKitPiece::OpenHat;
  constexpr auto R = DrumKitPiece::Ride;
  constexpr auto K = DrumKitPiece::Crash;
  constexpr auto T = DrumKitPiece::HighTom;
  constexpr auto S = DrumKitPiece::Snare;
  const Case cases[] = {
      {"a loud hat alone stands out",
       {{0, C, 80}, {250, C, 80}, {500, C, 80}, {750, C, 112}, {1000, C, 80}, {1250, C, 80}, {1500, C, 80}},
       "...A..."},
      {"with a ride at its onset it is read with the ride",
       {{0, C, 80}, {250, C, 80}, {500, C, 80}, {750, C, 112}, {750, R, 80}, {1000, C, 80}, {1250, C, 80}, {1500, C, 80}},
       "........"},
      // A crash rings over the bar: the hats in it are heard as open and read on the open hat's
      // scale, a played 80 as 108 and a 62 as 84, beside closed beats at 104.
      {"closed hats heard as open under a crash's ring",
       {{0, K, 112}, {250, O, 84}, {500, O, 108}, {750, O, 84}, {1000, C, 104}, {1250, O, 84}, {1500, O, 84},
        {1750, O, 84}, {2000, C, 104}, {2250, C, 67}},
       ".........."},
      {"an open stroke over the hats is an accent",
       {{0, C, 86}, {250, C, 67}, {500, O, 84}, {750, C, 67}, {1000, O, 112}, {1250, C, 67}, {1500, O, 86},
        {1750, C, 67}, {2000, O, 84}, {2250, C, 67}},
       "....A....."},
      {"and is once the crash has died away",
       {{0, K, 112}, {1500, O, 84}, {1750, C, 67}, {2000, O, 112}, {2250, C, 67}, {2500, O, 86}, {2750, C, 67},
        {3000, O, 84}},
       "...A...."},
      {"a loud ride stands out",
       {{0, R, 80}, {250, R, 80}, {500, R, 80}, {750, R, 112}, {1000, R, 80}, {1250, R, 80}, {1500, R, 80}},
       "...A..."},
      {"a ride with a crash at its onset is read with the crash",
       {{0, R, 80}, {250, R, 80}, {500, R, 80}, {750, K, 120}, {750, R, 112}, {1000, R, 80}, {1250, R, 80}, {1500, R, 80}},
       "........"},
      {"a loud tom stands out", {{0, T, 60}, {250, T, 62}, {500, T, 58}, {750, T, 116}, {1000, T, 60}, {1250, T, 61}},
       "...A.."},
      {"a tom with a snare at its onset is read with the snare",
       {{0, T, 60}, {250, T, 62}, {500, T, 58}, {750, T, 116}, {750, S, 120}, {1000, T, 60}, {1250, T, 61}},
       "......."},
  };
  for (const Case& c : cases) {
    std::vector<DrumScoreEvent> events;
    for (const Hit& h : c.hits) {
      DrumScoreEvent e;
      e.id = std::to_string(events.size());
      e.timestamp_ms = h.ms;
      e.piece = h.piece;
      e.velocity = static_cast<std::uint8_t>(h.velocity);
      events.push_back(e);
    }
    onset_core::mark_accents(events);
    EXPECT_EQ(accents(events), c.expected) << c.name;
  }
}

std::string ghosts(const std::vector<DrumScoreEvent>& events) {
  std::string out;
  for (const auto& e : events) out += e.articulation == DrumArticulation::Ghost ? 'g' : '.';
  return out;
}

TEST(MarkAccents, GhostsAreSoftStrokesOfASnareThatIsPlaying) {
  struct Case {
    const char* name;
    std::vector<int> velocities;
    const char* marked_ghost;  // what the classifier marked before the pass
    const char* expected;
  };
  const Case cases[] = {
      {"soft strokes between backbeats", {112, 34, 40, 110, 30, 114, 38, 110}, "........", ".gg.g.g."},
      {"a snare played softly throughout is no ghost", {44, 40, 46, 42, 45, 41}, "gggggg", "......"},
      {"one soft snare beside one loud one", {40, 110, 96, 100}, "g...", "g..."},
      {"a soft reading alone is no ghost", {20, 108}, "g.", ".."},
      {"a soft stroke over a snare not much louder", {46, 70, 72, 68}, "g...", "...."},
  };
  for (const Case& c : cases) {
    auto events = hits(DrumKitPiece::Snare, c.velocities);
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (c.marked_ghost[i] == 'g') events[i].articulation = DrumArticulation::Ghost;
    }
    onset_core::mark_accents(events);
    EXPECT_EQ(ghosts(events), c.expected) << c.name;
  }
}

TEST(VelocityGain, BringsTheLoudKicksAndSnaresToForteWithinLimits) {
  const auto body = [](float kick, float snare, std::size_t n) {
    std::vector<PieceLevel> levels;
    for (std::size_t i = 0; i < n; ++i) {
      levels.push_back({DrumKitPiece::Kick, kick});
      levels.push_back({DrumKitPiece::Snare, snare});
      levels.push_back({DrumKitPiece::ClosedHat, 300.0f});  // hats do not set the gain
    }
    return levels;
  };
  EXPECT_FLOAT_EQ(onset_core::velocity_gain(body(100.0f, 88.0f, 10)), 1.1f);
  EXPECT_FLOAT_EQ(onset_core::velocity_gain(body(500.0f, 500.0f, 10)), 0.5f);  // a gain of 0.22 would be too much
  EXPECT_FLOAT_EQ(onset_core::velocity_gain(body(20.0f, 20.0f, 10)), 1.6f);
  EXPECT_FLOAT_EQ(onset_core::velocity_gain(body(20.0f, 20.0f, 1)), 1.0f);  // too few to judge
  EXPECT_EQ(onset_core::velocity_of(200.0f), 127);
  EXPECT_EQ(onset_core::velocity_of(0.2f), 1);
  EXPECT_EQ(onset_core::velocity_of(std::numeric_limits<float>::quiet_NaN()), 1);
}

}  // namespace

namespace {

TEST(MetalsPastSnares, AHatStruckWithASnareIsReadWhereTheWiresAreFaint) {
  using onset_core::HitLevels;
  using onset_core::StruckLevels;
  // Lone hats read twice their top band; a hat struck with a snare reads 100 with the wires in its
  // band, 40 above them.
  struct Case {
    const char* name;
    std::size_t lone_hats;
    HitLevels with_snare;
    float expected;
  };
  const Case cases[] = {
      {"wires taken out", 4, {100.0f, 40.0f}, 80.0f},
      {"never read louder than heard", 4, {70.0f, 40.0f}, 70.0f},
      {"too few lone hats to tell", 3, {100.0f, 40.0f}, 100.0f},
      {"no top band in the buffer", 4, {100.0f, 0.0f}, 100.0f},
  };
  for (const Case& c : cases) {
    std::vector<PieceLevel> levels;
    std::vector<StruckLevels> readings;
    for (std::size_t i = 0; i < c.lone_hats; ++i) {
      levels.push_back({DrumKitPiece::ClosedHat, 60.0f});
      readings.push_back({{60.0f, 30.0f}, false});
    }
    levels.push_back({DrumKitPiece::ClosedHat, c.with_snare.level});
    readings.push_back({c.with_snare, true});
    // The snare itself is left as it is.
    levels.push_back({DrumKitPiece::Snare, 90.0f});
    readings.push_back({{90.0f, 0.0f}, true});
    onset_core::read_metals_past_snares(levels, readings);
    EXPECT_FLOAT_EQ(levels[c.lone_hats].level, c.expected) << c.name;
    EXPECT_FLOAT_EQ(levels.back().level, 90.0f) << c.name;
    for (std::size_t i = 0; i < c.lone_hats; ++i) EXPECT_FLOAT_EQ(levels[i].level, 60.0f) << c.name;
  }
}

// One second of silence with a bright 30 ms burst at 0.97 s: a metal whose windows run past the end.
std::vector<float> burst_at_the_end() {
  std::vector<float> x(44100, 0.0f);
  std::uint32_t seed = 7;
  float previous = 0.0f;
  for (std::size_t i = 42777; i < x.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    x[i] = 0.5f * (noise - previous);  // a first difference keeps it bright
    previous = noise;
  }
  return x;
}

// A loud low tone that sets the buffer's reference, then at half a second a hat: tones from 10 to
// 18 kHz dying away within tens of ms; with_wires adds a snare's wires, tones from 10 to 14.2 kHz
// as loud, ringing longer.
std::vector<float> hat_struck(bool with_wires) {
  constexpr double kRate = 44100.0;
  std::vector<float> x(44100, 0.0f);
  for (std::size_t i = 4410; i < 13230; ++i) x[i] = static_cast<float>(0.5 * std::sin(6.283185307 * 60.0 * static_cast<double>(i) / kRate));
  std::uint32_t seed = 11;
  const auto phase = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return 6.283185307 * static_cast<double>(seed >> 8) / 16777216.0;
  };
  const auto add = [&](double from_hz, double to_hz, double decay_s) {
    for (double hz = from_hz; hz <= to_hz; hz += 97.0) {
      const double p = phase();
      for (std::size_t i = 22050; i < x.size(); ++i) {
        const double t = static_cast<double>(i - 22050) / kRate;
        x[i] += static_cast<float>(0.004 * std::exp(-t / decay_s) * std::sin(6.283185307 * hz * t + p));
      }
    }
  };
  add(10000.0, 18000.0, 0.03);
  if (with_wires) add(10000.0, 14200.0, 0.08);
  return x;
}

TEST(HitLoudness, AHatsTopBandIsClearOfASnaresWires) {
  // The wires double what the hat's whole band reads; the top band, read where a hat struck with
  // a snare is measured, stays the hat's own.
  const auto alone = hat_struck(false);
  const auto wired = hat_struck(true);
  const auto alone_records = onset_core::compute_frame_records(alone, 44100);
  const auto wired_records = onset_core::compute_frame_records(wired, 44100);
  ASSERT_TRUE(alone_records && wired_records);
  const onset_core::HitLoudness alone_loudness(alone, *alone_records, 44100);
  const onset_core::HitLoudness wired_loudness(wired, *wired_records, 44100);
  const std::size_t onset_frame = 22050 / 256;
  const auto hat = alone_loudness.measure(DrumKitPiece::ClosedHat, onset_frame);
  const auto with_wires = wired_loudness.measure(DrumKitPiece::ClosedHat, onset_frame);
  ASSERT_GT(hat.top, 0.0f);
  EXPECT_GT(with_wires.level, 1.1f * hat.level);
  EXPECT_NEAR(with_wires.top, hat.top, 0.02f * hat.top);
}

TEST(HitLoudness, AMetalAtTheVeryEndIsMeasuredAndTheAnalysisEnds) {
  const auto x = burst_at_the_end();
  const auto records = onset_core::compute_frame_records(x, 44100);
  ASSERT_TRUE(records && !records->empty());
  const onset_core::HitLoudness loudness(x, *records, 44100);
  for (const DrumKitPiece piece : {DrumKitPiece::ClosedHat, DrumKitPiece::Crash, DrumKitPiece::Kick}) {
    for (std::size_t back = 1; back <= 12 && back <= records->size(); ++back) {
      const auto levels = loudness.measure(piece, records->size() - back);
      EXPECT_TRUE(std::isfinite(levels.level));
    }
  }
  const auto hits = onset_core::detect_drum_hits_mono(x, 44100, {});
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->duration_ms, 1000u);
}

}  // namespace
