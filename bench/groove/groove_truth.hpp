#pragma once
// The groove corpus as bench/analysis/groove_corpus.py writes it: corpus.txt's renders and each
// render's truth (tempo, meter, lead, beats, hits in the frame net's classes).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score_core/drum_score.hpp"

namespace groove_bench {

// The frame net's hit classes, in its order.
enum class HitClass : int {
  Kick, Snare, Rimshot, CrossStick, ClosedHat, PedalHat, OpenHat, Ride, RideBell, Crash, HighTom, MidTom, LowTom,
};
inline constexpr std::array<std::string_view, 13> kClassNames = {
    "kick", "snare", "rimshot", "cross_stick", "closed_hat", "pedal_hat", "open_hat",
    "ride", "ride_bell", "crash", "high_tom", "mid_tom", "low_tom"};
std::optional<HitClass> class_from_name(std::string_view name);
// The class a score hit names: its piece, and for the snare and the ride its articulation.
HitClass class_of(const score_core::DrumScoreEvent& event);

struct TruthHit {
  double ms = 0;
  HitClass cls = HitClass::Kick;
  int velocity = 0;
};

struct Truth {
  double bpm = 120;  // quarter notes a minute
  int numerator = 4, denominator = 4;
  double lead_ms = 0;  // where bar 1 starts
  std::vector<double> downbeats_ms;  // every bar's, bar 1 first
  std::vector<TruthHit> hits;  // in time order
  double quarter_ms() const { return 60000.0 / bpm; }
};

struct Render {
  std::filesystem::path wav, truth_path;
  std::string performance, kit, variant, split;
  int group = 0;
  bool fill() const { return performance.find("_fill_") != std::string::npos; }
};

// corpus.txt's lines; a malformed line is skipped.
std::vector<Render> read_corpus(const std::filesystem::path& dir);
// One truth file; nullopt when it cannot be read or holds no bar.
std::optional<Truth> read_truth(const std::filesystem::path& path);

}  // namespace groove_bench
