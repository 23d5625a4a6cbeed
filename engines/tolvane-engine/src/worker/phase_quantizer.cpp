#include <algorithm>
#include <cmath>
#include <numbers>

#include "base_core/numeric.hpp"
#include "tolvane_engine/domain/measure_rhythm.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_engine {
namespace {

using score_core::DrumKitPiece;

// Offsets this close to the plain grid are timing noise, not a shifted groove.
constexpr double kPhaseSnapMs = 6.0;

// The offset of the grid laid from bar 1 that best fits the hits, from the weighted circular mean
// of their phases.
double grid_phase_offset_ms(const score_core::DrumScore& score, double grid_ms) {
  double sin_sum = 0.0;
  double cos_sum = 0.0;
  const double origin = static_cast<double>(score.bar_one_ms);
  for (const auto& event : score.events) {
    double from_bar_one = std::fmod(static_cast<double>(event.timestamp_ms) - origin, grid_ms);
    if (from_bar_one < 0.0) from_bar_one += grid_ms;
    const double phase = from_bar_one / grid_ms * 2.0 * std::numbers::pi;
    const double weight = (event.piece == DrumKitPiece::Kick || event.piece == DrumKitPiece::Snare) ? 2.0 : 1.0;
    sin_sum += weight * std::sin(phase);
    cos_sum += weight * std::cos(phase);
  }
  const double theta = std::atan2(sin_sum, cos_sum);
  double offset = theta / (2.0 * std::numbers::pi) * grid_ms;
  if (offset < 0.0) offset += grid_ms;
  if (offset < kPhaseSnapMs || grid_ms - offset < kPhaseSnapMs) return 0.0;
  return offset;
}

void snap_event(score_core::DrumScoreEvent& event, double origin, double grid, double s) {
  const double t = static_cast<double>(event.timestamp_ms);
  const double target = std::fmax(std::round((t - origin) / grid) * grid + origin, 0.0);
  event.timestamp_ms = base_core::saturating_cast<std::uint64_t>(std::fmax(std::round((target - t) * s + t), 0.0));
  const double d = static_cast<double>(event.duration_ms);
  const double steps = std::fmax(std::round(d / grid), 1.0);
  event.duration_ms = base_core::saturating_cast<std::uint64_t>(std::fmax(std::round((steps * grid - d) * s + d), 1.0));
}

// A hit in the last eighth of a beat belongs with the next beat: it is that beat's downbeat
// played early, on either kind of grid.
constexpr double kBeatLead = 0.125;

bool is_triplet(std::uint8_t subdivisions) { return subdivisions % 3 == 0; }

// The grid of the other kind beside a user's grid, and the two finer grids a beat's hits are
// judged on: sixteenths against eighth triplets (sixteenth triplets beside the finer grids).
struct Grids {
  bool own_triplet;
  std::uint8_t other;
  std::uint8_t straight_judge;
  std::uint8_t triplet_judge;
};

Grids grids_beside(std::uint8_t subdivisions) {
  if (is_triplet(subdivisions)) {
    const std::uint8_t straight = subdivisions > 3 ? 8 : 4;
    return {true, straight, straight, subdivisions};
  }
  const std::uint8_t triplet = subdivisions > 4 ? 6 : 3;
  return {false, triplet, std::max<std::uint8_t>(subdivisions, 4), triplet};
}

// Strokes on the beat lie on both kinds of grid alike: their timing would only water down what
// the strokes between the beats tell.
double snap_error_between(std::span<const score_core::DrumScoreEvent> run, double origin, double beat, double grid) {
  double error = 0.0;
  for (const auto& e : run) {
    const double t = static_cast<double>(e.timestamp_ms);
    const double beats = (t - origin) / beat;
    if (std::fabs(beats - std::round(beats)) <= kBeatLead) continue;
    error += std::fabs(t - (std::round((t - origin) / grid) * grid + origin));
  }
  return error;
}

// A beat leaves the user's kind of grid only for plain evidence: two onsets or more between its
// beats that the other kind's grid places at under kOtherKindErrorShare of the error, the share
// the speller reads beats by. A lone stroke pulled by played timing stays where the groove's grid
// puts it.
constexpr std::size_t kHitsBetweenBeats = 2;
constexpr double kChordMs = 30.0;

bool sits_on_other_grid(std::span<const score_core::DrumScoreEvent> run, double origin, double beat, const Grids& grids) {
  std::size_t between = 0;
  double stroke = -1e300;
  for (const auto& e : run) {
    const double t = static_cast<double>(e.timestamp_ms);
    if (t - stroke <= kChordMs) continue;
    stroke = t;
    const double beats = (t - origin) / beat;
    between += std::fabs(beats - std::round(beats)) > kBeatLead;
  }
  if (between < kHitsBetweenBeats) return false;
  const double straight = snap_error_between(run, origin, beat, beat / grids.straight_judge);
  const double triplet = snap_error_between(run, origin, beat, beat / grids.triplet_judge);
  const double own = grids.own_triplet ? triplet : straight;
  const double other = grids.own_triplet ? straight : triplet;
  return other < kOtherKindErrorShare * own;
}

}  // namespace

base_core::expected<score_core::DrumScore, std::string> quantize_detected_score(const score_core::DrumScore& score,
                                                                                std::uint8_t subdivisions,
                                                                                float strength) {
  if (subdivisions < 1 || subdivisions > 16) {
    return base_core::unexpected(std::string("quantization subdivisions must be between 1 and 16"));
  }
  const double s = std::isfinite(strength) ? std::clamp(static_cast<double>(strength), 0.0, 1.0) : 1.0;
  if (s == 0.0 || score.events.empty()) {
    auto plain = score.quantized(subdivisions, static_cast<float>(s));
    if (!plain) return base_core::unexpected(score_core::to_string(plain.error()));
    return std::move(*plain);
  }
  const double grid = score.beat_ms() / static_cast<double>(subdivisions);
  const double origin = static_cast<double>(score.bar_one_ms) + grid_phase_offset_ms(score, grid);

  score_core::DrumScore snapped = score;
  for (auto& event : snapped.events) snap_event(event, origin, grid, s);
  snapped.normalize();
  return snapped;
}

base_core::expected<score_core::DrumScore, std::string> quantize_by_beat(const score_core::DrumScore& score,
                                                                         std::uint8_t subdivisions, float strength) {
  if (subdivisions < 1 || subdivisions > 16) {
    return base_core::unexpected(std::string("quantization subdivisions must be between 1 and 16"));
  }
  const double s = std::isfinite(strength) ? std::clamp(static_cast<double>(strength), 0.0, 1.0) : 1.0;
  if (s == 0.0 || score.events.empty()) return quantize_detected_score(score, subdivisions, strength);
  score_core::DrumScore snapped = score;
  snapped.normalize();
  const double beat = snapped.beat_ms();
  const Grids grids = grids_beside(subdivisions);
  const double grid = beat / static_cast<double>(subdivisions);
  const double origin = static_cast<double>(snapped.bar_one_ms) + grid_phase_offset_ms(snapped, grid);
  auto& events = snapped.events;
  // Normalized events are in time order: each beat's run of them is judged and snapped together.
  for (std::size_t first = 0; first < events.size();) {
    const auto beat_of = [&](const score_core::DrumScoreEvent& e) {
      return std::floor((static_cast<double>(e.timestamp_ms) - origin) / beat + kBeatLead);
    };
    const double index = beat_of(events[first]);
    std::size_t end = first + 1;
    while (end < events.size() && beat_of(events[end]) == index) ++end;
    const std::span<const score_core::DrumScoreEvent> run(events.data() + first, end - first);
    const bool other = sits_on_other_grid(run, origin, beat, grids);
    const double step = beat / static_cast<double>(other ? grids.other : subdivisions);
    for (std::size_t i = first; i < end; ++i) snap_event(events[i], origin, step, s);
    first = end;
  }
  snapped.normalize();
  return snapped;
}

}  // namespace tolvane_engine
