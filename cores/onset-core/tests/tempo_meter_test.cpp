/*
 * Builds synthetic drum grooves whose tempo and bar length are known, then checks what
 * refine_tempo, choose_beat_level and infer_meter read back from them. groove turns parts written
 * in beats into a time-sorted event list, and each test runs a table of cases through it. The
 * random engines have fixed seeds, so repeated runs with one standard library see the same events.
 * A failed expectation prints the name of its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace {

using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

// One instrument's pattern, repeated in each bar. A place at or past the bar length would land in
// the next bar.
struct Part {
  DrumKitPiece piece;
  std::vector<double> beats;  // places in one bar, in beats
};

// `bars` bars of the parts at `bpm`, each hit moved by up to `jitter_ms`.
std::vector<DrumScoreEvent> groove(double bpm, double bar_beats, int bars, const std::vector<Part>& parts,
                                   double jitter_ms = 0.0) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-jitter_ms, jitter_ms);
  std::vector<DrumScoreEvent> out;
  for (int bar = 0; bar < bars; ++bar) {
    for (const Part& p : parts) {
      for (double b : p.beats) {
        DrumScoreEvent e;
        // Beats count from the start of the groove: at 100 bpm in four-beat bars, beat 0.5 of bar
        // 1 falls at 4.5 * 600 + 200 = 2900 ms. The 200 ms lead keeps an early first hit above
        // zero, which the unsigned timestamp needs.
        const double ms = (bar * bar_beats + b) * 60000.0 / bpm + 200.0 + (jitter_ms > 0 ? jitter(rng) : 0.0);
        e.timestamp_ms = static_cast<std::uint64_t>(std::llround(ms));
        e.piece = p.piece;
        // Numbered before the sort, so ids follow bar and part order, not time.
        e.id = std::to_string(out.size());
        out.push_back(e);
      }
    }
  }
  // Within a bar the parts are appended one after another, so times jump back until this sort.
  // Hits with equal timestamps may end up in any order, since std::sort is not stable.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  return out;
}

// Covers four beats; the cases with shorter or longer bars bring their own hats.
const Part kEighthHats{DrumKitPiece::ClosedHat, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}};

TEST(RefineTempo, GivesTheExactBeatOfTheHitsNearTheGuess) {
  struct Case {
    const char* name;
    double bpm;
    float guess;
    double jitter_ms;
    double tolerance;
    float expected;  // 0: the true bpm
  };
  // The first five rows start half a BPM off and expect the played tempo. The last starts 5 BPM
  // off and expects its guess back unchanged.
  const Case cases[] = {
      {"a half-BPM step off", 100.0, 99.5f, 0.0, 0.01, 0},
      {"a fractional tempo", 106.0, 106.5f, 0.0, 0.01, 0},
      {"played timing", 132.0, 131.5f, 10.0, 0.05, 0},
      {"the slow end", 60.0, 60.5f, 0.0, 0.01, 0},
      {"the fast end", 200.0, 199.5f, 0.0, 0.01, 0},
      {"further off than it may move", 100.0, 95.0f, 0.0, 0.0, 95.0f},
  };
  for (const Case& c : cases) {
    const auto events = groove(c.bpm, 4, 8,
                               {kEighthHats, {DrumKitPiece::Kick, {0, 2}}, {DrumKitPiece::Snare, {1, 3}}}, c.jitter_ms);
    const float got = onset_core::refine_tempo(events, c.guess);
    // The extra 1e-3 leaves room for float rounding and for the row whose tolerance is zero.
    EXPECT_NEAR(got, c.expected ? c.expected : c.bpm, c.tolerance + 1e-3) << c.name;
  }
  // With no hits there is nothing to measure, so the guess must come back as given.
  EXPECT_FLOAT_EQ(onset_core::refine_tempo({}, 120.0f), 120.0f);
}

TEST(ChooseBeatLevel, TheBeatADrummerCounts) {
  struct Case {
    const char* name;
    double bpm;  // as played
    std::vector<Part> parts;
    float offered;
    int strays = 0;
  };
  const double t = 1.0 / 3.0;
  // The skipped note sits at 1 + 2/3 beats. Read at 75 instead of 100 bpm it moves to 5/3 * 3/4 =
  // 1.25, exactly on a sixteenth, so the wrong tempo fits the grid too.
  const Part jazz_ride{DrumKitPiece::Ride, {0, 1, 1 + 2 * t, 2, 3, 3 + 2 * t}};
  const Part jazz_hat{DrumKitPiece::PedalHat, {1, 3}};
  // At 2/3 of the tempo a step of 0.25 beat becomes 1/6, which lies on a triplet grid.
  const Part sixteenth_hats{DrumKitPiece::ClosedHat,
                            {0, .25, .5, .75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.25, 3.5, 3.75}};
  const Part rock_kick{DrumKitPiece::Kick, {0, 1.75, 2, 2.5}};
  const Part backbeat{DrumKitPiece::Snare, {1, 3}};
  // At 3/2 of the tempo a step of 1/3 beat becomes 1/2, so these even triplets pass for eighths.
  const Part twelve_eight{DrumKitPiece::ClosedHat, {0, t, 2 * t, 1, 1 + t, 1 + 2 * t, 2, 2 + t, 2 + 2 * t, 3, 3 + t, 3 + 2 * t}};
  const Case cases[] = {
      {"a jazz ride read as sixteenths at 3/4 of its tempo", 100, {jazz_ride, jazz_hat, {DrumKitPiece::Kick, {0}}}, 75.0f},
      {"a jazz ride read at 4/3 of its tempo", 100, {jazz_ride, jazz_hat, {DrumKitPiece::Kick, {0}}}, 133.33f},
      {"a jazz ride read at half its tempo, its eighths on sixths", 132, {jazz_ride, jazz_hat, {DrumKitPiece::Kick, {0}}},
       66.0f},
      {"sixteenths read as triplets at 2/3 of their tempo", 115, {sixteenth_hats, rock_kick, backbeat}, 76.67f},
      {"a 12/8 feel read as eighths at 3/2 of its tempo", 90, {twelve_eight, {DrumKitPiece::Kick, {0, 1 + 2 * t, 2}}, backbeat},
       135.0f},
      {"the right level stays", 115, {sixteenth_hats, rock_kick, backbeat}, 115.0f},
      {"twice the tempo of a straight groove divides it as well: it stays", 100, {sixteenth_hats, rock_kick, backbeat},
       200.0f},
      {"stray onsets in sixteenths do not double it", 104, {sixteenth_hats, rock_kick, backbeat}, 104.0f, 150},
  };
  for (const Case& c : cases) {
    auto events = groove(c.bpm, 4, 8, c.parts, 6.0);
    // Onsets anywhere, as hiss or bleed gives them.
    std::mt19937 rng(3);
    // back() is the latest hit only because groove returns its events sorted.
    std::uniform_int_distribution<std::uint64_t> anywhere(200, events.back().timestamp_ms);
    for (int i = 0; i < c.strays; ++i) {
      DrumScoreEvent e;
      e.timestamp_ms = anywhere(rng);
      e.piece = DrumKitPiece::OpenHat;
      e.id = "stray" + std::to_string(i);
      events.push_back(e);
    }
    // The strays were appended at the end, so time order has to be restored before the call.
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.timestamp_ms < b.timestamp_ms; });
    const float chosen = onset_core::choose_beat_level(events, c.offered);
    // Offering 200 marks the one row where the offered level must stay although it is not the
    // played one. Another row offering 200 would also expect 200.
    const double expected = c.offered == 200.0f ? 200.0 : c.bpm;
    // Two percent is 2 BPM at 100; the wrong levels offered lie at least 25 percent away.
    EXPECT_NEAR(chosen, expected, 0.02 * expected) << c.name;
  }
}

TEST(InferMeter, ReadsTheMeterTheKickAndSnarePatternRepeatsIn) {
  struct Case {
    const char* name;
    double bpm;         // of the events' beat
    double bar_beats;
    std::vector<Part> parts;
    int numerator;
    int denominator;
    // Counted in quarter notes, not in the felt beat. Six-eight at 80 has bars of 2 * 750 = 1500
    // ms, which is three quarter notes at 120.
    float tempo;
  };
  const Part triplet_hats{DrumKitPiece::ClosedHat, {0, 1.0 / 3, 2.0 / 3, 1, 4.0 / 3, 5.0 / 3}};
  // The two-beat shuffle and the six-eight at 80 share a kick and snare pattern that repeats every
  // two beats. Their hats differ: the shuffle leaves out the middle third of the beat, and that
  // must keep it in four.
  const Case cases[] = {
      {"rock", 100, 4, {kEighthHats, {DrumKitPiece::Kick, {0, 2}}, {DrumKitPiece::Snare, {1, 3}}}, 4, 4, 100},
      {"kick on one and the and of three", 96, 4,
       {kEighthHats, {DrumKitPiece::Kick, {0, 2.5}}, {DrumKitPiece::Snare, {1, 3}}}, 4, 4, 96},
      {"waltz", 90, 3,
       {{DrumKitPiece::ClosedHat, {0, 0.5, 1, 1.5, 2, 2.5}}, {DrumKitPiece::Kick, {0}}, {DrumKitPiece::Snare, {1, 2}}},
       3, 4, 90},
      {"a waltz heard at twice its speed", 120, 6,
       {{DrumKitPiece::ClosedHat, {0, 1, 2, 3, 4, 5}}, {DrumKitPiece::Kick, {0}}, {DrumKitPiece::Snare, {2, 4}}},
       3, 4, 60},
      {"six-eight", 80, 2, {triplet_hats, {DrumKitPiece::Kick, {0}}, {DrumKitPiece::Snare, {1}}}, 6, 8, 120},
      {"a slow six-eight counted in eighths", 120, 6,
       {{DrumKitPiece::ClosedHat, {0, 1, 2, 3, 4, 5}}, {DrumKitPiece::Kick, {0}}, {DrumKitPiece::Snare, {3}}},
       6, 8, 60},
      {"a shuffle stays in four", 132, 4,
       {{DrumKitPiece::ClosedHat, {0, 2.0 / 3, 1, 5.0 / 3, 2, 8.0 / 3, 3, 11.0 / 3}},
        {DrumKitPiece::Kick, {0, 2, 8.0 / 3}},
        {DrumKitPiece::Snare, {1, 3}}},
       4, 4, 132},
      {"a shuffle repeating every two beats swings: it stays in four", 96, 4,
       {{DrumKitPiece::ClosedHat, {0, 2.0 / 3, 1, 5.0 / 3, 2, 8.0 / 3, 3, 11.0 / 3}},
        {DrumKitPiece::Kick, {0, 2}},
        {DrumKitPiece::Snare, {1, 3}}},
       4, 4, 96},
      {"hats alone tell nothing", 110, 4, {kEighthHats}, 4, 4, 110},
      {"a slow six-eight heard in triplets of a beat and a half", 80, 4,
       {{DrumKitPiece::ClosedHat, {0, 2.0 / 3, 4.0 / 3, 2, 8.0 / 3, 10.0 / 3}},
        {DrumKitPiece::Kick, {0}},
        {DrumKitPiece::Snare, {2}}},
       6, 8, 60},
  };
  for (const Case& c : cases) {
    const auto events = groove(c.bpm, c.bar_beats, 8, c.parts, 6.0);
    const auto meter = onset_core::infer_meter(events, static_cast<float>(c.bpm));
    EXPECT_EQ(meter.numerator, c.numerator) << c.name;
    EXPECT_EQ(meter.denominator, c.denominator) << c.name;
    // The expected tempos are exact ratios of the bpm passed in (1, 1/2, 3/4 or 3/2), so the 6 ms
    // jitter must not show in the result.
    EXPECT_NEAR(meter.bpm, c.tempo, 1e-3) << c.name;
  }
}

}  // namespace
