// Hits of one bar played through two recorded multi-sampled kits (renders made by
// bench/analysis/kit_corpus.py --fixtures): pieces that sound together are each found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "onset_core/drum_hits.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

std::vector<float> decode_fixture(const std::string& kit, const std::string& groove = "kit_hits") {
  tolvane_testing::TempDir dir;
  const auto flac = tolvane_testing::source_dir() / "cores/onset-core/tests/data" / (groove + "." + kit + ".flac");
  const auto raw = dir / "mono.f32";
  const auto decoded = tolvane_testing::run("sox " + tolvane_testing::shell_quote(flac.string()) + " -t f32 -r 44100 " +
                                            tolvane_testing::shell_quote(raw.string()));
  EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
  const std::string bytes = tolvane_testing::read_file(raw);
  std::vector<float> mono(bytes.size() / 4);
  std::memcpy(mono.data(), bytes.data(), mono.size() * 4);
  return mono;
}

std::vector<DrumScoreEvent> near(const std::vector<DrumScoreEvent>& events, double ms) {
  std::vector<DrumScoreEvent> out;
  for (const auto& e : events) {
    if (std::fabs(static_cast<double>(e.timestamp_ms) - ms) <= 30.0) out.push_back(e);
  }
  return out;
}

bool has(const std::vector<DrumScoreEvent>& events, std::initializer_list<DrumKitPiece> pieces) {
  for (const auto& e : events) {
    for (DrumKitPiece p : pieces) {
      if (e.piece == p) return true;
    }
  }
  return false;
}

std::string named(const std::vector<DrumScoreEvent>& events) {
  std::string out;
  for (const auto& e : events) out += " " + std::string(score_core::to_string(e.piece)) + "@" + std::to_string(e.velocity);
  return out;
}

constexpr auto kHat = {DrumKitPiece::ClosedHat, DrumKitPiece::OpenHat, DrumKitPiece::PedalHat};

// The bar: a crash with a kick on 1, closed hats on every eighth, kicks under hats on 3 and the
// last eighth, snares on 2 and 4 and a ghost snare a sixteenth before 3 (times in ms).
TEST(RecordedKits, CoincidingPiecesAreEachFoundAndTheGhostIsASoftSnare) {
  for (const std::string kit : {"ForzeeStereo", "Millo_MultiLayered2"}) {
    const auto mono = decode_fixture(kit);
    ASSERT_GT(mono.size(), 44100u) << kit;
    const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {34, 0.62f, true});
    ASSERT_TRUE(analysis) << kit;
    const auto& events = analysis->events;

    const auto downbeat = near(events, 300);
    EXPECT_TRUE(has(downbeat, {DrumKitPiece::Crash})) << kit << ":" << named(downbeat);
    EXPECT_TRUE(has(downbeat, {DrumKitPiece::Kick})) << kit << ":" << named(downbeat);
    for (double ms : {1500.0, 2400.0}) {
      const auto hits = near(events, ms);
      EXPECT_TRUE(has(hits, {DrumKitPiece::Kick})) << kit << " at " << ms << ":" << named(hits);
      EXPECT_TRUE(has(hits, kHat)) << kit << " at " << ms << ":" << named(hits);
    }
    for (double ms : {900.0, 2100.0}) {
      const auto hits = near(events, ms);
      EXPECT_TRUE(has(hits, {DrumKitPiece::Snare})) << kit << " at " << ms << ":" << named(hits);
      EXPECT_TRUE(has(hits, kHat)) << kit << " at " << ms << ":" << named(hits);
      for (const auto& e : hits) {
        if (e.piece == DrumKitPiece::Snare) {
          EXPECT_NE(e.articulation, DrumArticulation::Ghost) << kit << " at " << ms;
        }
      }
    }
    // The ghost is a snare, well below the backbeat ones (whether it is marked ghost follows the
    // velocity scale).
    int loud = 127;
    for (double ms : {900.0, 2100.0}) {
      for (const auto& e : near(events, ms)) {
        if (e.piece == DrumKitPiece::Snare) loud = std::min<int>(loud, e.velocity);
      }
    }
    const auto ghost = near(events, 1350);
    bool soft_snare = false;
    for (const auto& e : ghost) soft_snare |= e.piece == DrumKitPiece::Snare && e.velocity + 25 <= loud;
    EXPECT_TRUE(soft_snare) << kit << ":" << named(ghost) << " backbeat " << loud;
  }
}

// Closed hats at velocity 28 and 36 on every eighth of two beats, under a kick and a snare at 120
// (kit_fill.truth.txt), and a crash with a kick after a tom fill.
TEST(RecordedKits, SoftHatsUnderALoudBackbeatAreFoundAndWrittenClosed) {
  for (const std::string kit : {"ForzeeStereo", "Millo_MultiLayered2"}) {
    const auto mono = decode_fixture(kit, "kit_fill");
    ASSERT_GT(mono.size(), 44100u) << kit;
    const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {34, 0.62f, true});
    ASSERT_TRUE(analysis) << kit;
    const auto& events = analysis->events;
    for (double ms : {300.0, 600.0, 900.0, 1200.0, 1500.0, 1800.0}) {
      const auto hits = near(events, ms);
      EXPECT_TRUE(has(hits, {DrumKitPiece::ClosedHat, DrumKitPiece::PedalHat})) << kit << " at " << ms << ":" << named(hits);
      EXPECT_FALSE(has(hits, {DrumKitPiece::OpenHat})) << kit << " at " << ms << ":" << named(hits);
    }
    const auto last = near(events, 3900);
    EXPECT_TRUE(has(last, {DrumKitPiece::Crash})) << kit << ":" << named(last);
    EXPECT_TRUE(has(last, {DrumKitPiece::Kick})) << kit << ":" << named(last);
  }
}

}  // namespace
