#pragma once
// The dimming layer behind modals and dialog sheets.
#include <cstdint>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

namespace paint {
// Dims rect: rgb(8, 10, 14) at alpha 128 × appearance on a dark theme, rgb(15, 20, 30) at
// 52 × appearance on a light one; nothing at appearance ≤ 0.002 or for a rect 2 px or less.
void scrim(Painter& painter, const Rect& rect, std::uint8_t corner_radius, bool dark, float appearance);
}  // namespace paint

// The scrim over the whole screen, with the ui's painter (so it lies on the ui's layer).
void paint_modal_scrim(Context& ctx, const Ui& ui, bool dark, float opacity);

}  // namespace wenlo_kit
