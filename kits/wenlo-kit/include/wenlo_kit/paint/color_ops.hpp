#pragma once
// Colour mixing and shading on stored (premultiplied) colours, and the elevation shadows.
#include <cstdint>

#include "wenlo_kit/core/color.hpp"

namespace wenlo_kit {

namespace color {

// Each stored channel, alpha included, mixed with t clamped to 0..1; mixing the premultiplied
// channels keeps the result premultiplied (transparent black halfway to an opaque colour is
// that colour at half alpha).
Color32 mix(Color32 a, Color32 b, float t);
// Moves the colour toward black or white at its own alpha; alpha is kept and t is not clamped.
Color32 shade(Color32 c, bool toward_black, float t);
// The stored channels scaled back to full alpha (+0.5, truncated); opaque colours unchanged.
Color32 unpremultiplied(Color32 c);
// c's unmultiplied red, green and blue at another alpha.
Color32 with_alpha(Color32 c, std::uint8_t alpha);
// (lighter + 0.05) / (darker + 0.05) of the colours' relative luminances (sRGB), each colour
// laid over `under` first (opaque colours as they are): 1 for equal colours, 21 for black on white.
float contrast_ratio(Color32 a, Color32 b, Color32 under = Color32::black());
// `text` moved toward `toward` just far enough (in tenths) to reach `ratio` against `backdrop`;
// `toward` itself when even that falls short.
Color32 readable_on(Color32 text, Color32 backdrop, Color32 toward, float ratio);

}  // namespace color

struct ElevationShadow {
  std::int8_t offset_x = 0;
  std::int8_t offset_y = 0;
  std::uint8_t blur = 0;
  std::uint8_t spread = 0;
  Color32 color;
  friend bool operator==(const ElevationShadow&, const ElevationShadow&) = default;
};

// Top and bottom colours of a vertical gradient.
struct GradientPair {
  Color32 top;
  Color32 bottom;
  // One 64-bit value: top in the low half, bottom in the high half.
  constexpr std::uint64_t packed() const { return word(top) | (word(bottom) << 32); }
  static constexpr std::uint64_t word(Color32 c) {
    return std::uint64_t{c.r} | (std::uint64_t{c.g} << 8) | (std::uint64_t{c.b} << 16) | (std::uint64_t{c.a} << 24);
  }
  friend constexpr bool operator==(GradientPair, GradientPair) = default;
};

constexpr GradientPair vec2_splat(Color32 c) { return {c, c}; }

namespace theme {

// Level 0..2 (larger levels read as 2).
ElevationShadow elevation_shadow(bool dark, std::uint8_t level);

}  // namespace theme
}  // namespace wenlo_kit
