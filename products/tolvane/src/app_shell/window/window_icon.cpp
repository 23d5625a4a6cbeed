/*
 * Embeds the icon's PNG in the executable through the assembler and decodes it on request, so no
 * icon file is needed at run time.
 */
#include "tolvane_app_shell/shell_window.hpp"

#include <cstdint>
#include <span>

#include "wenlo_kit/host/png.hpp"

// The 256 x 256 window icon, assembled into the executable.
asm(".section .rodata\n"
    ".balign 16\n"
    ".global tolvane_window_icon_begin\n.hidden tolvane_window_icon_begin\n"
    "tolvane_window_icon_begin:\n"
    ".incbin \"" TOLVANE_WINDOW_ICON_PNG "\"\n"
    ".global tolvane_window_icon_end\n.hidden tolvane_window_icon_end\n"
    "tolvane_window_icon_end:\n"
    ".previous\n");
// Declared as arrays so that each name stands for the label's address; with C linkage the names
// match the assembler's.
extern "C" const std::uint8_t tolvane_window_icon_begin[];
extern "C" const std::uint8_t tolvane_window_icon_end[];

namespace tolvane_app_shell {

std::optional<wenlo_kit::PngImage> window_icon() {
  const std::span<const std::uint8_t> bytes(tolvane_window_icon_begin, tolvane_window_icon_end);
  auto image = wenlo_kit::decode_png(bytes);
  // A failed decode yields no icon instead of an error.
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace tolvane_app_shell
