/*
 * Embeds four font files in the binary and hands them out as byte spans. WENLO_EMBED places each
 * file between a begin and an end symbol, and span_of turns such a pair into a FontData. The bytes
 * are static data, so the spans stay valid for the whole run and need no owner.
 */
#include "wenlo_kit/fonts/font_data.hpp"

#include <cmath>

// The files are assembled into read-only data at build time (paths from the build).
#define WENLO_EMBED(name, path)                                                        \
  __asm__(".section .rodata.wenlo_font_" #name ",\"a\",@progbits\n"                   \
          ".balign 16\n"                                                               \
          ".global wenlo_font_" #name "_begin\n.hidden wenlo_font_" #name "_begin\n"   \
          "wenlo_font_" #name "_begin:\n"                                              \
          ".incbin \"" path "\"\n"                                                     \
          ".global wenlo_font_" #name "_end\n.hidden wenlo_font_" #name "_end\n"       \
          "wenlo_font_" #name "_end:\n"                                                \
          ".previous\n");                                                              \
  extern "C" const std::uint8_t wenlo_font_##name##_begin[];                           \
  extern "C" const std::uint8_t wenlo_font_##name##_end[];

// Each path macro must expand to a string literal, because it is joined into the .incbin line. The
// first argument becomes part of the symbol names used below.
WENLO_EMBED(inter_regular, WENLO_INTER_REGULAR_OTF)
WENLO_EMBED(inter_medium, WENLO_INTER_MEDIUM_OTF)
WENLO_EMBED(inter_semibold, WENLO_INTER_SEMIBOLD_OTF)
WENLO_EMBED(bravura, WENLO_BRAVURA_OTF)

namespace wenlo_kit::fonts {
namespace {

// The length is the distance between the two labels; face index 0 picks the first face.
FontData span_of(const std::uint8_t* begin, const std::uint8_t* end) {
  return {std::span<const std::uint8_t>(begin, static_cast<std::size_t>(end - begin)), 0};
}

}  // namespace

FontData inter_variable_data() { return span_of(wenlo_font_inter_regular_begin, wenlo_font_inter_regular_end); }

// 400 gives regular, 500 medium and 600 semibold; the limits 450 and 550 belong to the heavier
// side. The negated test also sends NaN to regular.
FontData with_variation_axes(float weight) {
  // Debian ships Inter as static instances, so the weight axis picks the nearest one.
  if (!(weight >= 450.0f)) return inter_variable_data();
  if (weight < 550.0f) return span_of(wenlo_font_inter_medium_begin, wenlo_font_inter_medium_end);
  return span_of(wenlo_font_inter_semibold_begin, wenlo_font_inter_semibold_end);
}

FontData bravura_data() { return span_of(wenlo_font_bravura_begin, wenlo_font_bravura_end); }

}  // namespace wenlo_kit::fonts
