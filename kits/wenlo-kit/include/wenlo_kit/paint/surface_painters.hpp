#pragma once
// The surface painters that give the kit's components their look.
#include <string_view>

#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/painter.hpp"

namespace wenlo_kit {
namespace paint {

// Only for rectangles more than 1 px each way and a visible shadow colour.
void shadow_if_visible(Painter& painter, const Rect& rect, CornerRadius radius, const ElevationShadow& shadow);
// A 1.5 px line inside the edge with a soft 3 px halo outside it.
void double_outline(Painter& painter, const Rect& rect, CornerRadius radius, Color32 color);
// A 1 px line just below the top edge, between the top corners.
void top_highlight(Painter& painter, const Rect& rect, CornerRadius radius, Color32 color);
// A rounded rectangle with a smooth vertical gradient (one mesh; flat colours fill plainly).
void gradient_rounded_rect(Painter& painter, const Rect& rect, CornerRadius radius, GradientPair colors);

}  // namespace paint

namespace drop_zone {

// The overlay over the workspace while files are dragged onto the window.
void paint_overlay(Painter& painter, const Rect& rect, CornerRadius radius, bool dark, Color32 accent,
                   std::string_view message);

}  // namespace drop_zone
}  // namespace wenlo_kit
