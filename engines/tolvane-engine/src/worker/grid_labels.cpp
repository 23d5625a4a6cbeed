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

std::string_view chosen_grid_label(onset_core::BeatFeel feel, std::string_view user_label) {
  // Indexed by the user's grid: 1/4, 1/8, 1/8T, 1/16, 1/16T, 1/32. A triplet grid was most likely
  // chosen by the last transcription's feel: a straight one gets the usual sixteenths again.
  static constexpr std::array<std::string_view, 6> kStraight = {"1/4", "1/8", "1/16", "1/16", "1/16", "1/32"};
  static constexpr std::array<std::string_view, 6> kTriplet = {"1/8T", "1/8T", "1/8T", "1/8T", "1/16T", "1/16T"};
  const std::uint8_t index = parse_grid_label(user_label);
  switch (feel) {
    case onset_core::BeatFeel::Straight: return kStraight[index];
    case onset_core::BeatFeel::Triplet: return kTriplet[index];
    case onset_core::BeatFeel::SixteenthTriplet: return "1/16T";
  }
  return kStraight[index];
}

std::uint8_t grid_subdivisions(std::string_view label) {
  static constexpr std::array<std::uint8_t, 6> kSubdivisions = {1, 2, 3, 4, 6, 8};
  return kSubdivisions[parse_grid_label(label)];
}

}  // namespace tolvane_engine
