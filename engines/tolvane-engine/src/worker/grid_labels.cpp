#include <array>

#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_engine {

std::uint8_t parse_grid_label(std::string_view label) {
  static constexpr std::array<std::string_view, 6> kLabels = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    if (label == kLabels[i]) return static_cast<std::uint8_t>(i);
  }
  return 3;
}

std::uint8_t grid_subdivisions(std::string_view label) {
  static constexpr std::array<std::uint8_t, 6> kSubdivisions = {1, 2, 3, 4, 6, 8};
  return kSubdivisions[parse_grid_label(label)];
}

}  // namespace tolvane_engine
