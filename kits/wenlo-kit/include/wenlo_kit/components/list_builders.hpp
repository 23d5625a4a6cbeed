#pragma once
// Small mappings from a list or an index range to what a kit widget or painter draws: one
// output element per input element, in order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// One stage of the progress dialog's stage track.
struct ProgressStage {
  std::string_view label;
  std::uint8_t state = 0;  // 0 pending, 1 current, 2 done, 3 failed
  bool operator==(const ProgressStage&) const = default;
};

// The height of a text at 12.2 px wrapped at wrap_width, plus 12, at least 30.
float chip_width_for_text(const Ui& ui, std::string_view text, float wrap_width);

namespace busy_overlay {
// Stages before `current` are done, `current` is current, later ones pending.
std::vector<ProgressStage> progress_stages(std::span<const std::string_view> labels, std::uint8_t current);
}  // namespace busy_overlay

namespace progress {
// Each stage's row height in a column of width w (labels wrap at max(w - 6, 60)).
std::vector<float> stage_row_heights(std::span<const ProgressStage> stages, const Ui& ui, float w);
}  // namespace progress

namespace window_chrome {
std::array<Vec2, 3> translate_points(Vec2 base, const std::array<Vec2, 3>& points);
}  // namespace window_chrome

namespace effects {
// Points i = first..=last on the circle at angles (i / n) * sweep + start; none for an empty
// range or n = 0.
std::vector<Vec2> arc_points(std::size_t first, std::size_t last, float start, float sweep, std::size_t n,
                             Vec2 center, float radius);
}  // namespace effects

}  // namespace wenlo_kit
