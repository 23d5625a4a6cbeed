/*
 * Translates between page coordinates and the score, and keeps the laid-out score for reuse. A
 * point resolves to a measure, to the nearest hit or to a kit piece by its height on the staff,
 * and an x within a measure resolves to a time. The lookups return pointers into the layout, so
 * the caller must keep that layout alive while using them.
 */
#include "tolvane_views/score/score_metrics.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_views/score/snap_time.hpp"
#include "wenlo_notation_kit/staff_zoom.hpp"

namespace tolvane_views::score {

// A piece beyond the table gets the first entry's position.
std::int8_t staff_position_of(DrumKitPiece piece) {
  const auto i = static_cast<std::size_t>(piece);
  return i < STAFF_POSITION.size() ? STAFF_POSITION[i] : STAFF_POSITION[0];
}

const MeasureLayout* measure_at_point(const ScoreLayout& layout, float x, float y) {
  for (const auto& m : layout.measures) {
    // The bottom edge is excluded, so of two measures stacked edge to edge only the lower matches;
    // on a shared barline the earlier one wins.
    if (m.top <= y && y < m.bottom && m.x_start <= x && x <= m.x_end) return &m;
  }
  return nullptr;
}

const LayoutNote* note_at_point(const ScoreLayout& layout, float x, float y, float staff_space) {
  // The reach grows with the staff but not below 9.5: a space of 10 gives 11.5, a space of 8 gives
  // 9.5 and not 9.2.
  const float reach = std::max(1.15f * staff_space, 9.5f);
  const LayoutNote* best = nullptr;
  float best_d = 0.0f;
  for (const auto& m : layout.measures) {
    if (!(m.top <= y && y <= m.bottom)) continue;
    for (const auto& n : m.notes) {
      const float d = std::hypot(n.x - x, n.y - y);
      if (d <= reach && (best == nullptr || d < best_d)) {
        best = &n;
        best_d = d;
      }
    }
  }
  return best;
}

// Positions count half spaces up from the bottom line, while y grows downwards: bottom 100, space
// 10 and position 4 give 80.
float staff_position_y(const MeasureLayout& measure, std::int8_t position, float staff_space) {
  return measure.staff_bottom - static_cast<float>(position) * staff_space / 2.0f;
}

DrumKitPiece piece_for_staff_y(const MeasureLayout& measure, float y, std::optional<DrumKitPiece> current,
                               float staff_space) {
  // The inverse of staff_position_y, left fractional; the floor of 1 prevents a division by zero.
  const float p = (measure.staff_bottom - y) / std::max(staff_space / 2.0f, 1.0f);
  // Holds the current piece past the halfway point between steps: one at position 4 is kept up to
  // 4.72, so a small wobble does not flip it.
  if (current && std::abs(static_cast<float>(staff_position_of(*current)) - p) <= 0.72f) return *current;
  DrumKitPiece best = PIECE_SEARCH_ORDER[0];
  float best_d = INFINITY;
  for (DrumKitPiece piece : PIECE_SEARCH_ORDER) {
    // The open hi-hat shares the closed one's place; only a held open hi-hat stays open.
    if (piece == DrumKitPiece::OpenHat && current != DrumKitPiece::OpenHat) continue;
    const float d = std::abs(static_cast<float>(staff_position_of(piece)) - p);
    // Pieces equally near go to the one earlier in PIECE_SEARCH_ORDER.
    if (d < best_d) {
      best = piece;
      best_d = d;
    }
  }
  return best;
}

std::uint64_t time_at_x(const ScoreLayout& layout, const MeasureLayout& measure, float x, bool snap) {
  // Beats of denser notes are wider: the measure's own mapping, not a share of its width.
  const float span = std::max(measure.content_right - measure.content_left, 1.0f);
  // Stays just short of the right edge: content from 100 to 300 stops at 299.98.
  const float within = std::min(x, measure.content_left + 0.9999f * span);
  const double t = tolvane_engine::measure_time_at(measure, within);
  if (snap) return snap_time(t, layout.grid_duration_ms, measure.start_ms, measure.end_ms);
  // 0.9999 of a long measure still rounds up to the next one's start: keep to this measure.
  const double last = std::max(measure.end_ms - 1.0, measure.start_ms);
  return base_core::round_saturating<std::uint64_t>(std::clamp(t, 0.0, std::max(last, 0.0)));
}

std::shared_ptr<const ScoreLayout> cached_layout(tolvane_app_core::LayoutCache& cache,
                                                 const score_core::DrumScore& score, const LayoutRequest& request) {
  const float w = std::clamp(request.available_width, 420.0f, 2600.0f);
  // Widths that round to the same whole number share a layout.
  const auto width_key = static_cast<std::int32_t>(std::round(w));
  // The score itself is not compared: revision stands for its content, so an edit that left
  // revision unchanged would get the old layout.
  if (cache.layout && cache.grid_index == request.grid_index &&
      cache.revision == request.revision && cache.width_key == width_key && cache.zoom == request.zoom) {
    return cache.layout;
  }
  const float scale = wenlo_notation_kit::staff_zoom::zoom_scale(request.zoom);
  const auto metrics = tolvane_engine::ScoreLayoutMetrics::create(
      w, scale, static_cast<std::uint8_t>(tolvane_app_core::grid_table_index(request.grid_index)));
  cache.layout = std::make_shared<const ScoreLayout>(tolvane_engine::layout_score(score, metrics));
  cache.grid_index = request.grid_index;
  cache.revision = request.revision;
  cache.width_key = width_key;
  cache.zoom = request.zoom;
  return cache.layout;
}

}  // namespace tolvane_views::score
