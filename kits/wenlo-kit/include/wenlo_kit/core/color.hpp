#pragma once
// Kit colours: 8-bit red, green, blue and alpha with the colour channels premultiplied by alpha.
#include <cstdint>

namespace wenlo_kit {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Color32 transparent() { return {}; }
  static constexpr Color32 white() { return {255, 255, 255, 255}; }
  static constexpr Color32 black() { return {0, 0, 0, 255}; }
  static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  static constexpr Color32 from_rgba_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                   std::uint8_t a) {
    return {r, g, b, a};
  }
  // Straight (unpremultiplied) channels in, premultiplied out.
  static Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

  constexpr bool operator==(const Color32&) const = default;
  constexpr bool is_opaque() const { return a == 255; }
  constexpr bool is_transparent() const { return r == 0 && g == 0 && b == 0 && a == 0; }

  // Every channel times factor (clamped to 0..1): fading a premultiplied colour.
  Color32 gamma_multiply(float factor) const;
  // The fade in linear light: the colour channels are taken out of sRGB, all four times
  // factor (clamped to 0..1), and written back; dark colours keep more of their value than
  // gamma_multiply leaves them.
  Color32 linear_multiply(float factor) const;
  // The straight-alpha channels, as a renderer that blends straight alpha wants them.
  Color32 to_unmultiplied() const;
  // Straight-alpha 0xAABBGGRR, as Dear ImGui's draw lists take it.
  std::uint32_t to_imgui() const;
};

}  // namespace wenlo_kit
