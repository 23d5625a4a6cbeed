#include <algorithm>
#include <cmath>
#include <numbers>

#include "base_core/numeric.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_engine {
namespace {

using score_core::DrumKitPiece;

// Offsets this close to the plain grid are timing noise, not a shifted groove.
constexpr double kPhaseSnapMs = 6.0;

// The offset of the grid that best fits the hits, from the weighted circular mean of their phases.
double grid_phase_offset_ms(const score_core::DrumScore& score, double grid_ms) {
  double sin_sum = 0.0;
  double cos_sum = 0.0;
  for (const auto& event : score.events) {
    const double phase = std::fmod(static_cast<double>(event.timestamp_ms), grid_ms) / grid_ms * 2.0 * std::numbers::pi;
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
  const double offset = grid_phase_offset_ms(score, grid);

  score_core::DrumScore snapped = score;
  for (auto& event : snapped.events) {
    const double t = static_cast<double>(event.timestamp_ms);
    const double target = std::fmax(std::round((t - offset) / grid) * grid + offset, 0.0);
    event.timestamp_ms = base_core::saturating_cast<std::uint64_t>(std::fmax(std::round((target - t) * s + t), 0.0));
    const double d = static_cast<double>(event.duration_ms);
    const double steps = std::fmax(std::round(d / grid), 1.0);
    event.duration_ms = base_core::saturating_cast<std::uint64_t>(std::fmax(std::round((steps * grid - d) * s + d), 1.0));
  }
  snapped.normalize();
  return snapped;
}

}  // namespace tolvane_engine
