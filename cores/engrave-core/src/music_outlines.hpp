#pragma once
// The few music-font glyphs the sheet draws as paths: the notes and the 3 of the swing mark.
#include <cstdint>
#include <span>

namespace engrave_core {

struct OutlineStep {
  enum Kind : std::uint8_t { Move, Line, Curve } kind;
  std::int16_t p[6];  // x, y of a move's or a line's point; a curve's two control points, then its end
};

// The glyph's outline in em/1000, y up from its origin on the baseline; empty for other codes.
std::span<const OutlineStep> music_outline(char32_t code);

}  // namespace engrave_core
