/*
 * Converts between time and horizontal position in a finished layout, and counts stems that stand
 * too close together. Both directions interpolate between the same beat_x and beat_ms anchors, and
 * fall back to a straight line across the content area when those lists are too short or differ in
 * length. ScoreLayout::x_at_time picks the measure first and leaves the rest to measure_x_at.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

float measure_x_at(const MeasureLayout& m, double time_ms) {
  const double t = base_core::clamp_propagating_nan(time_ms, m.start_ms, std::fmax(m.end_ms, m.start_ms));
  if (m.beat_x.size() < 2 || m.beat_x.size() != m.beat_ms.size()) {
    const double d = std::fmax(m.end_ms - m.start_ms, 1.0);
    return m.content_left + (m.content_right - m.content_left) * static_cast<float>((t - m.start_ms) / d);
  }
  // Leaving the first and last anchors out of the search keeps k + 1 within the list. With anchors
  // at 0, 500 and 1000 ms, 750 ms gives k = 1 and f = 0.5.
  const auto after = std::upper_bound(m.beat_ms.begin() + 1, m.beat_ms.end() - 1, t);
  const auto k = static_cast<std::size_t>(after - m.beat_ms.begin()) - 1;
  // Two anchors at the same time would otherwise divide by zero.
  const double d = std::fmax(m.beat_ms[k + 1] - m.beat_ms[k], 1e-9);
  const auto f = static_cast<float>((t - m.beat_ms[k]) / d);
  return m.beat_x[k] + (m.beat_x[k + 1] - m.beat_x[k]) * f;
}

double measure_time_at(const MeasureLayout& m, float x) {
  if (m.beat_x.size() < 2 || m.beat_x.size() != m.beat_ms.size()) {
    const float span = std::fmax(m.content_right - m.content_left, 1.0f);
    const float f = std::clamp((x - m.content_left) / span, 0.0f, 1.0f);
    return m.start_ms + static_cast<double>(f) * std::fmax(m.end_ms - m.start_ms, 0.0);
  }
  const float c = std::clamp(x, m.beat_x.front(), m.beat_x.back());
  const auto after = std::upper_bound(m.beat_x.begin() + 1, m.beat_x.end() - 1, c);
  const auto k = static_cast<std::size_t>(after - m.beat_x.begin()) - 1;
  const float w = m.beat_x[k + 1] - m.beat_x[k];
  // Anchors at the same x have no width to interpolate over, so the earlier one's time is used.
  const double f = w > 0.0f ? static_cast<double>((c - m.beat_x[k]) / w) : 0.0;
  return m.beat_ms[k] + f * (m.beat_ms[k + 1] - m.beat_ms[k]);
}

std::optional<ScoreLayout::Position> ScoreLayout::x_at_time(double time_ms) const {
  if (measures.empty()) return std::nullopt;
  // Measures run in time order, each from its own start: a pickup is shorter than the rest.
  const auto after = std::upper_bound(measures.begin(), measures.end(), time_ms,
                                      [](double t, const MeasureLayout& m) { return t < m.start_ms; });
  // A time before the first measure maps to index 0, and one after the last start stays with the
  // last measure; measure_x_at then holds it to that measure's edges.
  const auto i = static_cast<std::uint64_t>(after == measures.begin() ? 0 : after - measures.begin() - 1);
  return Position{i, measure_x_at(measures[i], time_ms)};
}

std::uint64_t layout_collisions(const ScoreLayout& layout) {
  // The small slack keeps rounding from counting stems that sit exactly at the minimum spacing.
  const float closest = kMinOnsetSpacing * layout.metrics.staff_space - 0.01f;
  std::uint64_t count = 0;
  for (const SystemLayout& sys : layout.systems) {
    // Up and down stems are compared separately, but across the whole system, so a tight gap over
    // a bar line counts too.
    for (const bool down : {false, true}) {
      std::vector<float> xs;
      for (std::uint64_t i = sys.first_measure; i < sys.end_measure && i < layout.measures.size(); ++i) {
        for (const LayoutStem& s : layout.measures[i].stems) {
          if (s.stem_down == down) xs.push_back(s.x);
        }
      }
      std::sort(xs.begin(), xs.end());
      // Only neighbours are compared: stems at 10, 12 and 30 with a limit of 5 count as one
      // collision.
      for (std::size_t k = 1; k < xs.size(); ++k) count += xs[k] - xs[k - 1] < closest;
    }
  }
  return count;
}

}  // namespace tolvane_engine
