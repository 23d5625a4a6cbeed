/*
 * Lays a translucent dark tint over a rectangle, or over the whole screen for a modal.
 */
#include "wenlo_kit/components/scrim.hpp"

#include <algorithm>
#include <cmath>

namespace wenlo_kit {

namespace paint {

void scrim(Painter& painter, const Rect& rect, std::uint8_t corner_radius, bool dark, float appearance) {
  const float t = std::isfinite(appearance) ? std::clamp(appearance, 0.0f, 1.0f) : 0.0f;
  if (t <= 0.002f || rect.width() <= 2.0f || rect.height() <= 2.0f) return;
  // Half appearance gives alpha 64 on a dark theme and 26 on a light one.
  const auto alpha = static_cast<std::uint8_t>(std::clamp(std::lround((dark ? 128.0f : 52.0f) * t), 0L, 255L));
  const Color32 c = dark ? Color32::from_rgba_unmultiplied(8, 10, 14, alpha) : Color32::from_rgba_unmultiplied(15, 20, 30, alpha);
  Painter clipped = painter.with_clip_rect(rect);
  clipped.rect_filled(rect, CornerRadius::same(corner_radius), c);
}

}  // namespace paint

void paint_modal_scrim(Context& ctx, const Ui& ui, bool dark, float opacity) {
  Painter p = ui.painter();
  // Replaces the Ui's own clip, which would otherwise confine the tint to that Ui's area.
  p.set_clip_rect(ctx.screen_rect());
  paint::scrim(p, ctx.screen_rect(), 0, dark, opacity);
}

}  // namespace wenlo_kit
