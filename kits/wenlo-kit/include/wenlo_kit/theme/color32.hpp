#pragma once
// The kit's colour: four bytes red, green, blue, alpha (red in the lowest byte), alpha
// premultiplied into the colour channels.
#include <cstdint>

namespace wenlo_kit {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;

  static constexpr Color32 from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  static constexpr Color32 from_rgba_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
  }
  // (r, g, b) at alpha a: each channel round(c × a / 255), halves up.
  static constexpr Color32 from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255) return {r, g, b, 255};
    if (a == 0) return {};
    auto m = [a](std::uint8_t c) { return static_cast<std::uint8_t>((unsigned{c} * a * 2 + 255) / 510); };
    return {m(r), m(g), m(b), a};
  }
  static constexpr Color32 transparent() { return {}; }
  static constexpr Color32 black() { return from_rgb(0, 0, 0); }
  static constexpr Color32 white() { return from_rgb(255, 255, 255); }

  // The packed form, which is also Dear ImGui's ImU32 layout.
  constexpr std::uint32_t to_u32() const {
    return std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16) | (std::uint32_t{a} << 24);
  }
  static constexpr Color32 from_u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
  }
  constexpr bool is_opaque() const { return a == 255; }
  friend constexpr bool operator==(Color32, Color32) = default;
};

}  // namespace wenlo_kit
