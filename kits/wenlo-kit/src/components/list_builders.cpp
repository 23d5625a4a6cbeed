/*
 * Small helpers that compute data for drawing: row heights for wrapped labels, the states of
 * progress stages, shifted triangles and points on an arc. None keeps state, and the stage rows
 * get their heights from the same text measurement as chip_width_for_text.
 */
#include "wenlo_kit/components/list_builders.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace wenlo_kit {

// Returns a height, not a width: the wrapped text plus 12, but at least 30. Text 15 high gives 30,
// text 30 high gives 42.
float chip_width_for_text(const Ui& ui, std::string_view text, float wrap_width) {
  const auto layout = ui.painter().layout(std::string(text), FontId::proportional(12.2f), Color32::white(), wrap_width);
  return std::max(layout->height() + 12.0f, 30.0f);
}

namespace busy_overlay {

std::vector<ProgressStage> progress_stages(std::span<const std::string_view> labels, std::uint8_t current) {
  std::vector<ProgressStage> out;
  out.reserve(labels.size());
  std::uint8_t number = 0;
  for (std::string_view label : labels) {
    // 2 marks stages before the current one, 1 the current one and 0 those after, counting from 0:
    // current 1 with three labels gives 2, 1, 0.
    const std::uint8_t state = number < current ? 2 : number == current ? 1 : 0;
    out.push_back(ProgressStage{label, state});
    ++number;
  }
  return out;
}

}  // namespace busy_overlay

namespace progress {

std::vector<float> stage_row_heights(std::span<const ProgressStage> stages, const Ui& ui, float w) {
  // std::max would return a NaN first argument unchanged, hence the separate test. A width of 50
  // also ends up at 60.
  const float wrap = std::isnan(w - 6.0f) ? 60.0f : std::max(w - 6.0f, 60.0f);
  std::vector<float> out;
  out.reserve(stages.size());
  for (const ProgressStage& s : stages) out.push_back(chip_width_for_text(ui, s.label, wrap));
  return out;
}

}  // namespace progress

namespace window_chrome {

std::array<Vec2, 3> translate_points(Vec2 base, const std::array<Vec2, 3>& points) {
  return {points[0] + base, points[1] + base, points[2] + base};
}

}  // namespace window_chrome

namespace effects {

std::vector<Vec2> arc_points(std::size_t first, std::size_t last, float start, float sweep, std::size_t n,
                             Vec2 center, float radius) {
  std::vector<Vec2> out;
  // n = 0 would put every point at a NaN angle.
  if (first > last || n == 0) return out;
  out.reserve(last - first + 1);
  for (std::size_t i = first;; ++i) {
    // Point i lies i/n of the way along the sweep, and both ends are included, so a whole arc in 4
    // steps takes first 0 and last 4, five points.
    const float theta = (static_cast<float>(i) / static_cast<float>(n)) * sweep + start;
    out.push_back({center.x + radius * std::cos(theta), center.y + radius * std::sin(theta)});
    // Testing for the end here, before the increment, keeps the loop finite even if last is the
    // largest std::size_t.
    if (i == last) break;
  }
  return out;
}

}  // namespace effects
}  // namespace wenlo_kit
