/*
 * Turns a style into the margins and colors of a window or popup, and turns those into shapes to
 * paint around a rectangle.
 */
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

Frame Frame::window(const KitStyle& style) {
  Frame f;
  f.inner_margin = style.spacing.window_margin;
  f.corner_radius = style.visuals.window_corner_radius;
  f.fill = style.visuals.window_fill;
  f.stroke = style.visuals.window_stroke;
  f.shadow = style.visuals.window_shadow;
  return f;
}

Frame Frame::popup(const KitStyle& style) {
  // Fill and stroke are inherited from the window frame; margin, corners and shadow differ.
  Frame f = window(style);
  f.inner_margin = style.spacing.menu_margin;
  f.corner_radius = style.visuals.menu_corner_radius;
  f.shadow = style.visuals.popup_shadow;
  return f;
}

std::vector<Shape> Frame::shapes(const Rect& rect) const {
  std::vector<Shape> out;
  // The shadow comes first so that the fill covers it. Fully transparent parts add no shape, so
  // the result may be empty.
  if (shadow.color.a > 0) {
    out.push_back(RectShape{shadow.shadow_rect(rect), corner_radius, shadow.color, Stroke::none(), StrokeKind::Inside,
                            std::max(shadow.blur, 0.0f)});
  }
  if (fill.a > 0 || !stroke.is_empty()) {
    out.push_back(RectShape{rect, corner_radius, fill, stroke, StrokeKind::Inside, 0.0f});
  }
  return out;
}

}  // namespace wenlo_kit
