/*
 * Draws the shared surface effects (shadow, double outline, top highlight, gradient fill) and
 * builds the drop overlay from them. The helpers in paint check size or alpha where a degenerate
 * shape would make no sense and then issue painter calls. paint_overlay stacks these calls from
 * back to front, so their order is the visual order.
 */
#include "wenlo_kit/paint/surface_painters.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/paint/gradient_mesh.hpp"

namespace wenlo_kit {
namespace {

// Works in float and clamps before the narrowing cast, so 250 grown by 10 gives 255 instead of
// wrapping to 4. A negative amount shrinks the corner down to 0 at most.
std::uint8_t grow(std::uint8_t r, float by) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<float>(r) + by, 0.0f, 255.0f));
}

CornerRadius grown(CornerRadius r, float by) { return {grow(r.nw, by), grow(r.ne, by), grow(r.sw, by), grow(r.se, by)}; }

// The stored red, green and blue of c read as unmultiplied, at another alpha.
Color32 rgb_at(Color32 c, std::uint8_t alpha) { return Color32::from_rgba_unmultiplied(c.r, c.g, c.b, alpha); }

}  // namespace

namespace paint {

void shadow_if_visible(Painter& painter, const Rect& rect, CornerRadius radius, const ElevationShadow& s) {
  // The negated comparisons also turn away NaN sizes, which a plain <= test would let through.
  if (!(rect.width() > 1.0f) || !(rect.height() > 1.0f) || s.color.a == 0) return;
  const Shadow shadow{{static_cast<float>(s.offset_x), static_cast<float>(s.offset_y)},
                      static_cast<float>(s.blur), static_cast<float>(s.spread), s.color};
  painter.shadow(rect, grown(radius, s.spread), shadow);
}

void double_outline(Painter& painter, const Rect& rect, CornerRadius radius, Color32 color) {
  // The soft ring starts 1.5 outside the rect and is 3 wide, so it covers 1.5 to 4.5 and leaves a
  // gap around the crisp inner line.
  painter.rect_stroke(rect.expand(1.5f), grown(radius, 2.0f), Stroke{3.0f, rgb_at(color, 44)}, StrokeKind::Outside);
  painter.rect_stroke(rect, radius, Stroke{1.5f, color}, StrokeKind::Inside);
}

void top_highlight(Painter& painter, const Rect& rect, CornerRadius radius, Color32 color) {
  if (color.a == 0 || !(rect.width() > 4.0f) || !(rect.height() > 3.0f)) return;
  // The line starts and ends where the top corners stop curving, at least 2 in from the sides.
  // With a 12 radius on a rect from 0 to 100 it runs from 12 to 88.
  const float left = rect.left() + std::max<float>(radius.nw, 2.0f);
  const float right = rect.right() - std::max<float>(radius.ne, 2.0f);
  if (!(right - left > 2.0f)) return;
  // The stored channels are already multiplied by alpha and rgb_at multiplies again, so they are
  // divided out first; otherwise the line would come out too dark.
  const Color32 straight = color::unpremultiplied(color);
  // Alpha 26 becomes 14. The lower bound of 1 keeps a very faint colour from rounding away to
  // nothing.
  const auto alpha =
      static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(color.a) * 0.55f), 1.0f, 255.0f));
  const float y = rect.top() + 1.0f;
  painter.line_segment({left, y}, {right, y}, Stroke{1.0f, rgb_at(straight, alpha)});
}

void gradient_rounded_rect(Painter& painter, const Rect& rect, CornerRadius radius, GradientPair colors) {
  if (!(rect.width() > 0.5f) || !(rect.height() > 0.5f)) return;
  // Equal colours need no mesh, and a plain fill gives the same picture.
  if (colors.top == colors.bottom) {
    painter.rect_filled(rect, radius, colors.top);
    return;
  }
  MeshShape mesh = gradient_mesh(rect, radius, colors);
  // A mesh without vertices would draw nothing, so the surface falls back to a flat fill in the
  // top colour.
  if (mesh.vertices.empty()) {
    painter.rect_filled(rect, radius, colors.top);
    return;
  }
  painter.mesh(std::move(mesh));
}

}  // namespace paint

namespace drop_zone {

void paint_overlay(Painter& painter, const Rect& rect, CornerRadius radius, bool dark, Color32 accent,
                   std::string_view message) {
  painter.rect_filled(rect, radius,
                      dark ? Color32::from_rgba_unmultiplied(11, 13, 18, 172)
                           : Color32::from_rgba_unmultiplied(242, 245, 250, 188));
  paint::gradient_rounded_rect(painter, rect, radius, {rgb_at(accent, dark ? 28 : 20), rgb_at(accent, dark ? 8 : 6)});
  painter.rect_stroke(rect, radius, Stroke{1.0f, rgb_at(accent, dark ? 110 : 130)}, StrokeKind::Inside);
  paint::top_highlight(painter, rect, radius, Color32::from_rgba_unmultiplied(255, 255, 255, dark ? 26 : 120));
  // Without a message the overlay is just the tinted veil with its border and highlight.
  if (message.empty()) return;

  auto text = painter.layout(std::string(message), FontId::proportional(15.0f),
                             dark ? Color32::from_rgb(236, 240, 248) : Color32::from_rgb(24, 28, 36));
  // The text is laid out before the pill is drawn because the pill takes its size from it, with 20
  // of room at each side and 11 above and below.
  const Rect pill = Rect::from_center_size(rect.center(), {text->width() + 40.0f, text->height() + 22.0f});
  const CornerRadius round = CornerRadius::same(12);
  paint::shadow_if_visible(painter, pill, round, theme::elevation_shadow(dark, 2));
  painter.rect_filled(pill, round,
                      dark ? Color32::from_rgba_unmultiplied(28, 32, 42, 242)
                           : Color32::from_rgba_unmultiplied(255, 255, 255, 248));
  painter.rect_stroke(pill, round, Stroke{1.0f, rgb_at(accent, dark ? 125 : 145)}, StrokeKind::Inside);
  paint::top_highlight(painter, pill, CornerRadius{12, 12, 0, 0},
                       Color32::from_rgba_unmultiplied(255, 255, 255, dark ? 24 : 150));
  // The position is worked out before the layout is moved into the painter on the next line.
  const Vec2 text_pos = pill.center() - text->size * 0.5f;
  painter.text_layout(text_pos, std::move(text));
}

}  // namespace drop_zone
}  // namespace wenlo_kit
