#pragma once
// The font files built into the program: Inter at three weights and Bravura.
#include <cstdint>
#include <span>

namespace wenlo_kit::fonts {

// One face of a font file, referenced in place (never copied).
struct FontData {
  std::span<const std::uint8_t> bytes;
  std::uint32_t face_index = 0;
};

// Inter at wght 400 (the body weight).
FontData inter_variable_data();
// Inter at the nearest built-in weight: 400, 500 or 600 (optical size 14 in each).
FontData with_variation_axes(float weight);
// Bravura, the SMuFL music font.
FontData bravura_data();

}  // namespace wenlo_kit::fonts
