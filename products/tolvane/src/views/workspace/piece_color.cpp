/*
 * Picks a drum piece's colour from a fixed table by the enum's numeric value, darkening it for the
 * light theme. The table order must therefore follow the enum.
 */
#include "tolvane_views/piece_color.hpp"

#include <array>
#include <cstdint>

namespace tolvane_views {
namespace {

// Dark-theme colours in piece order (kick .. high_tom).
constexpr std::array<wenlo_kit::Color32, 10> kDark{{
    {249, 115, 22, 255}, {245, 158, 11, 255}, {45, 212, 191, 255}, {56, 189, 248, 255}, {148, 163, 184, 255},
    {96, 165, 250, 255}, {250, 204, 21, 255}, {251, 113, 133, 255}, {232, 121, 249, 255}, {167, 139, 250, 255},
}};

// The product is taken in unsigned, so it cannot wrap at 8 bits: 249 at 76 percent gives 189.
constexpr std::uint8_t scaled(std::uint8_t c, unsigned percent) { return static_cast<std::uint8_t>(c * percent / 100); }

}  // namespace

wenlo_kit::Color32 piece_color(score_core::DrumKitPiece piece, bool dark) {
  const auto index = static_cast<std::size_t>(piece);
  // A value past the table falls back to the first colour.
  const wenlo_kit::Color32 c = kDark[index < kDark.size() ? index : 0];
  if (dark) return c;
  return {scaled(c.r, 76), scaled(c.g, 72), scaled(c.b, 76), 255};
}

}  // namespace tolvane_views
