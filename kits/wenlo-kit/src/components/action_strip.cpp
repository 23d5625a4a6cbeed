/*
 * Draws a filled, outlined strip around a row of caller-supplied content. The control size and the
 * theme's comfortable flag settle the height, which goes both to the row scope and to the content
 * callback so the two agree. The response returned is the row's own.
 */
#include "wenlo_kit/components/action_strip.hpp"

#include <algorithm>

#include "wenlo_kit/components/row_scope.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::action_strip {

Response show(const StripContent& content, const StripSettings& settings, Ui& ui) {
  const Theme t = theme::of_ui(ui);
  const float height = control_height(settings.size, t.comfortable);
  const std::uint8_t radius = settings.size == ControlSize::Large ? 6 : 5;
  const Color32 fill = color::mix(t.bg, t.bg_raised, t.dark ? 0.34f : 0.25f);
  const Color32 outline = color::mix(t.border, t.text_muted, t.dark ? 0.18f : 0.14f);
  Frame frame = Frame::none()
                    .with_fill(fill)
                    .with_corner_radius(CornerRadius::same(radius))
                    .with_inner_margin(Margin{static_cast<float>(settings.left_margin),
                                              static_cast<float>(settings.right_margin), 0.0f, 0.0f});
  const Response response = kit_row_scope(
      frame, ui, [&](Ui& row, const StripSettings& s) { content(row, height, s); }, height, settings);
  // The outline and the top line need the row's final rectangle, so they can be painted no earlier
  // than this.
  const Rect& r = response.rect;
  if (ui.is_rect_visible(r)) {
    Painter p = ui.painter();
    p.rect_stroke(r, CornerRadius::same(radius), Stroke{1.0f, outline}, StrokeKind::Inside);
    const float r_f = static_cast<float>(radius);
    // Keeps the line clear of the rounded corners: at radius 5 the strip must be wider than 14
    // points, which leaves more than 4 points of line between the two insets.
    if (r.width() > 2.0f * r_f + 4.0f) {
      const float inset = std::max(r_f, 3.0f);
      const float y = r.top() + 1.5f;
      p.line_segment({r.left() + inset, y}, {r.right() - inset, y},
                     Stroke{1.0f, Color32::from_rgba_premultiplied(0, 0, 0, t.dark ? 42 : 12)});
    }
  }
  return response;
}

}  // namespace wenlo_kit::action_strip
