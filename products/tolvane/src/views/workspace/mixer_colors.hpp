#pragma once
// The mixer's fixed colours are written as 0xRRGGBB.
#include <cstdint>

#include "wenlo_kit/core/color.hpp"

namespace tolvane_views::mixer {

constexpr wenlo_kit::Color32 hex(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
          255};
}

}  // namespace tolvane_views::mixer
