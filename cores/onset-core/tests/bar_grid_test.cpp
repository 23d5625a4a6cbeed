/*
 * Checks find_bar_grid and read_beat_feel against synthetic drum takes whose tempo, bar start and
 * subdivision are known. A Take describes one bar of strokes plus an optional pickup; play repeats
 * the bar, converts beats to milliseconds, adds repeatable jitter and sorts the hits by time. The
 * tests then compare what the functions report with the numbers the take was built from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace {

using onset_core::BeatFeel;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

struct Part {
  DrumKitPiece piece;
  std::vector<double> beats;  // places in one bar, in quarter beats
};

struct Take {
  double bpm;
  // Counted in quarter beats, so the waltz and the six-eight case both use 3.
  double bar_beats;
  int bars;
  double bar_one_ms;         // where the first full bar is played
  std::vector<Part> parts;
  std::vector<Part> pickup;  // places before bar 1, in beats (negative)
  // Largest shift either way: 12 moves a hit by up to 12 ms early or late.
  double jitter_ms;
};

Take take(double bpm, double bar_beats, double bar_one_ms, std::vector<Part> parts, std::vector<Part> pickup = {},
          double jitter_ms = 0.0, int bars = 6) {
  return {bpm, bar_beats, bars, bar_one_ms, std::move(parts), std::move(pickup), jitter_ms};
}

std::vector<DrumScoreEvent> play(const Take& take) {
  // The fixed seed makes a take's jitter repeat from run to run, so a failure can be reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-take.jitter_ms, take.jitter_ms);
  const double beat = 60000.0 / take.bpm;
  std::vector<DrumScoreEvent> out;
  const auto add = [&](DrumKitPiece piece, double beats) {
    DrumScoreEvent e;
    // At 96 BPM a beat is 625 ms, so a pickup stroke at -1 before a bar at 900 ms lands at 275 ms.
    const double ms = take.bar_one_ms + beats * beat + (take.jitter_ms > 0 ? jitter(rng) : 0.0);
    // Clamped before the cast because the timestamp is unsigned. A pickup longer than bar_one_ms
    // would therefore pile up at 0.
    e.timestamp_ms = static_cast<std::uint64_t>(std::llround(std::max(ms, 0.0)));
    e.piece = piece;
    e.velocity = piece == DrumKitPiece::ClosedHat ? 80 : 105;
    e.id = std::to_string(out.size());
    out.push_back(e);
  };
  for (const Part& p : take.pickup) {
    for (double b : p.beats) add(p.piece, b);
  }
  for (int bar = 0; bar < take.bars; ++bar) {
    for (const Part& p : take.parts) {
      for (double b : p.beats) add(p.piece, bar * take.bar_beats + b);
    }
  }
  // Hits are generated part by part, not in time order. The stable sort leaves simultaneous hits
  // in the order of their parts.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  return out;
}

const Part kEighthHats{DrumKitPiece::ClosedHat, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}};
const Part kBackbeat{DrumKitPiece::Snare, {1, 3}};
// Together with kBackbeat this repeats every two beats, so beats 1 and 3 look alike; cases that
// must tell them apart use an uneven kick.
const Part kKickOneAndThree{DrumKitPiece::Kick, {0, 2}};

TEST(FindBarGrid, BarOneIsTheFirstDownbeatTheGrooveShows) {
  struct Case {
    const char* name;
    Take take;
    score_core::TimeSignature meter;
  };
  const std::vector<Case> cases = {
      {"a take starting on 1", take(100, 4, 300, {kEighthHats, kKickOneAndThree, kBackbeat}), {4, 4}},
      {"the kick on 1 and 3 reads the same from 3: the first kick is 1",
       take(132, 4, 0, {kEighthHats, kKickOneAndThree, kBackbeat}), {4, 4}},
      {"a one-beat snare pickup",
       take(96, 4, 900, {kEighthHats, {DrumKitPiece::Kick, {0, 2, 2.5}}, kBackbeat, {DrumKitPiece::Crash, {0}}},
            {{DrumKitPiece::Snare, {-1, -0.75, -0.5, -0.25}}}),
       {4, 4}},
      {"a two-beat tom pickup",
       take(140, 4, 1200, {kEighthHats, {DrumKitPiece::Kick, {0, 2, 2.5}}, kBackbeat, {DrumKitPiece::Crash, {0}}},
            {{DrumKitPiece::HighTom, {-2, -1.5}}, {DrumKitPiece::MidTom, {-1}}, {DrumKitPiece::LowTom, {-0.5}}}),
       {4, 4}},
      {"after 1.85 s of silence", take(116, 4, 1850, {kEighthHats, {DrumKitPiece::Kick, {0, 1.75, 2, 2.5}}, kBackbeat}),
       {4, 4}},
      {"the take starts on beat 3 of a bar",
       take(110, 4, 300 + 2 * 60000.0 / 110, {kEighthHats, {DrumKitPiece::Kick, {0, 2.5}}, kBackbeat},
            {{DrumKitPiece::Kick, {-2, -1.5}}, {DrumKitPiece::Snare, {-1}}, {DrumKitPiece::ClosedHat, {-2, -1.5, -1, -0.5}}}),
       {4, 4}},
      {"played timing", take(88, 4, 700, {kEighthHats, {DrumKitPiece::Kick, {0, 2, 2.5}}, kBackbeat}, {}, 12.0, 8), {4, 4}},
      {"a waltz with a pickup on 3",
       take(90, 3, 800, {{DrumKitPiece::ClosedHat, {0, 1, 2}}, {DrumKitPiece::Kick, {0}}, {DrumKitPiece::Snare, {1, 2}}},
            {{DrumKitPiece::Snare, {-1}}}),
       {3, 4}},
      {"six-eight", take(120, 3, 500, {{DrumKitPiece::ClosedHat, {0, 0.5, 1, 1.5, 2, 2.5}}, {DrumKitPiece::Kick, {0}},
                                      {DrumKitPiece::Snare, {1.5}}}),
       {6, 8}},
  };
  for (const Case& c : cases) {
    const auto events = play(c.take);
    // The true tempo and meter are passed in, so the hard part for the function is where bar 1
    // falls.
    const auto grid = onset_core::find_bar_grid(events, static_cast<float>(c.take.bpm), c.meter);
    // The beat is a quarter note even in six-eight, where 120 BPM means 500 ms. Jittered takes are
    // allowed 0.5 BPM instead of 0.05.
    EXPECT_NEAR(60000.0 / grid.beat_ms, c.take.bpm, c.take.jitter_ms > 0.0 ? 0.5 : 0.05) << c.name;
    // The extra 1 ms covers rounding to whole milliseconds; with 12 ms of jitter the margin is 13
    // ms.
    EXPECT_NEAR(grid.bar_one_ms, c.take.bar_one_ms, c.take.jitter_ms + 1.0) << c.name;
  }
}

TEST(FindBarGrid, AStrayHitBeforeTheGrooveKeepsTheBarsInPhase) {
  // A bar lasts 2400 ms at 100 BPM, so downbeats in phase with the groove fall at 600 and 3000 ms,
  // both after the stray hit at 310.
  auto events = play(take(100, 4, 3000, {kEighthHats, {DrumKitPiece::Kick, {0, 2.5}}, kBackbeat}));
  DrumScoreEvent stray;
  stray.id = "stray";
  stray.timestamp_ms = 310;  // a bass note heard as a tom, a bar and 1.15 beats before the groove
  stray.piece = DrumKitPiece::LowTom;
  // Inserting at the front keeps the list sorted, since the groove starts at 3000 ms.
  events.insert(events.begin(), stray);
  const auto grid = onset_core::find_bar_grid(events, 100.0f, {4, 4});
  // The first downbeat after it: a bar before the groove's, in phase with it.
  EXPECT_NEAR(grid.bar_one_ms, 3000.0 - 2400.0, 2.0);
}

TEST(ReadBeatFeel, ThirdsOfTheBeatMakeATripletFeel) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    double jitter_ms;
    BeatFeel expected;
  };
  // With a 600 ms beat, a stroke at two thirds falls at 400 ms, 50 ms from the nearest sixteenth
  // at 450, so 12 ms of jitter cannot make the two coincide.
  const double t = 1.0 / 3.0;
  const Case cases[] = {
      {"straight eighths", {kEighthHats, kKickOneAndThree, kBackbeat}, 0.0, BeatFeel::Straight},
      {"sixteenths", {{DrumKitPiece::ClosedHat, {0, .25, .5, .75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.25, 3.5, 3.75}},
                      kKickOneAndThree, kBackbeat}, 12.0, BeatFeel::Straight},
      {"a shuffle", {{DrumKitPiece::ClosedHat, {0, 2 * t, 1, 1 + 2 * t, 2, 2 + 2 * t, 3, 3 + 2 * t}}, kKickOneAndThree, kBackbeat},
       12.0, BeatFeel::Triplet},
      {"a jazz ride", {{DrumKitPiece::Ride, {0, 1, 1 + 2 * t, 2, 3, 3 + 2 * t}}, {DrumKitPiece::PedalHat, {1, 3}}}, 12.0,
       BeatFeel::Triplet},
      {"a 12/8 feel", {{DrumKitPiece::ClosedHat, {0, t, 2 * t, 1, 1 + t, 1 + 2 * t, 2, 2 + t, 2 + 2 * t, 3, 3 + t, 3 + 2 * t}},
                       kKickOneAndThree, kBackbeat}, 0.0, BeatFeel::Triplet},
      {"a triplet fill in every other bar of sixteenths is a fill",
       {{DrumKitPiece::ClosedHat, {0, .25, .5, .75, 1, 1.25, 1.5, 1.75}}, {DrumKitPiece::Snare, {1, 2, 2 + t, 2 + 2 * t}},
        {DrumKitPiece::HighTom, {3, 3 + t, 3 + 2 * t}}}, 0.0, BeatFeel::Straight},
      {"sixteenth triplets", {{DrumKitPiece::ClosedHat, {0, t / 2, t, 1.5 * t, 2 * t, 2.5 * t, 1, 1 + t / 2, 1 + t, 1 + 1.5 * t,
                                                         1 + 2 * t, 1 + 2.5 * t}}, kBackbeat}, 0.0, BeatFeel::SixteenthTriplet},
  };
  for (const Case& c : cases) {
    const auto events = play(take(100, 4, 400, c.parts, {}, c.jitter_ms));
    // The beat length, 60000 / 100, and the take's bar start of 400 ms are passed in directly, so
    // this test does not depend on find_bar_grid.
    EXPECT_EQ(onset_core::read_beat_feel(events, 600.0, 400.0), c.expected) << c.name;
  }
}

}  // namespace
