#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

std::optional<ScoreLayout::Position> ScoreLayout::x_at_time(double time_ms) const {
  if (measures.empty()) return std::nullopt;
  const double d = measure_duration_ms;
  std::uint64_t i = 0;
  if (measures.size() > 1 && d > 0.0) {
    const double index = std::floor(std::fmax(time_ms, 0.0) / d);
    i = std::min<std::uint64_t>(measures.size() - 1, base_core::saturating_cast<std::uint64_t>(index));
  }
  const MeasureLayout& m = measures[i];
  const double offset = base_core::clamp_propagating_nan(time_ms - m.start_ms, 0.0, d);
  const auto fraction = static_cast<float>(offset / std::fmax(d, 1.0));
  return Position{i, m.content_left + (m.content_right - m.content_left) * fraction};
}

}  // namespace tolvane_engine
