#pragma once
// The quantization grids in the order of the engine's grid table, the grid menu and the layout.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane_app_core {

enum class QuantizeGrid : std::uint8_t { Quarter = 0, Eighth, EighthTriplet, Sixteenth, SixteenthTriplet, ThirtySecond };
inline constexpr std::size_t kGridCount = 6;
inline constexpr std::array<QuantizeGrid, kGridCount> kGrids = {
    QuantizeGrid::Quarter,   QuantizeGrid::Eighth,           QuantizeGrid::EighthTriplet,
    QuantizeGrid::Sixteenth, QuantizeGrid::SixteenthTriplet, QuantizeGrid::ThirtySecond};

// Any byte fits the enum; only the table's entries are grids.
constexpr bool is_valid(QuantizeGrid grid) { return static_cast<std::size_t>(grid) < kGridCount; }

}  // namespace tolvane_app_core
