/*
 * Draws an on/off switch with an optional label and flips the toggle's value on a click. Space is
 * allocated and the click handled first, so everything drawn afterwards uses the new value. Two
 * animated amounts, checked and hover, then drive the colours, the ring and the knob position.
 * They are keyed by ids derived from the response's id, which therefore has to stay the same from
 * frame to frame.
 */
#include "wenlo_kit/components/toggle.hpp"

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::toggle {

Response show(const Toggle& toggle, Ui& ui) {
  const Theme t = theme::of_ui(ui);
  const float height = control_height(toggle.size, t.comfortable);
  const FontId font = FontId::proportional(control_text_size(toggle.size, t.comfortable));
  const bool enabled = ui.is_enabled();
  // A disabled toggle is dimmed; its label stays readable.
  auto label = ui.painter().layout(std::string(toggle.label), font, enabled ? t.text : t.text_muted);
  const bool draw_label = toggle.show_label && !toggle.label.empty();
  // The label starts 43 pixels in, so 49 leaves 6 after it. Without a label, 38 leaves the same 3
  // pixels on the right of the track as on its left.
  const float width = draw_label ? label->width() + 49.0f : 38.0f;
  auto [rect, response] = ui.allocate_exact_size({width, height}, Sense::click());

  if (response.clicked()) {
    toggle.value = !toggle.value;
    response.mark_changed();
    consume_activation_on_click(ui, response);
  }
  // Read after the click is handled, so the accessibility info and the animation target change in
  // the same frame as the value.
  const bool on = toggle.value;
  response.widget_info([&] {
    return WidgetInfo::selected_labeled(WidgetRole::Checkbox, ui.is_enabled(), on, toggle.label);
  });

  if (ui.is_rect_visible(rect)) {
    Context& ctx = ui.ctx();
    const float checked = animation::transition(0.16f, Easing::EaseOutCubic, ctx, response.id.child("checked"),
                                                on ? 1.0f : 0.0f, t.reduced_motion, true)
                              .value;
    const float hover = animation::transition(0.1f, Easing::EaseOutCubic, ctx, response.id.child("hover"),
                                              enabled && response.hovered() ? 1.0f : 0.0f, t.reduced_motion, true)
                            .value;
    const float x0 = rect.left();
    const float cy = rect.center().y;
    const Rect track{{x0 + 3.0f, cy - 9.0f}, {x0 + 35.0f, cy + 9.0f}};
    const Color32 off = color::mix(t.bg_raised, t.border, t.dark ? 0.72f : 0.85f);
    Painter p = ui.painter();
    // A second painter keeps the opacity of a disabled toggle to the track and knob; the label and
    // focus ring go through p and are not faded.
    Painter switch_painter = ui.painter();
    if (!enabled) switch_painter.multiply_opacity(0.45f);
    switch_painter.rect(track, CornerRadius::same(9), color::mix(off, t.accent, checked),
                        Stroke{1.0f, color::mix(t.border, t.accent, 0.85f * checked)}, StrokeKind::Inside);
    if (hover > 0.0f) {
      switch_painter.rect_stroke(track.expand(1.0f), CornerRadius::same(10),
                                 Stroke{1.0f, t.accent.gamma_multiply(0.35f * hover)}, StrokeKind::Inside);
    }
    const float knob_radius = response.is_pointer_button_down_on() ? 6.0f : 7.0f;
    // Slides the centre from x0 + 12 to x0 + 26; at checked 0.5 it is x0 + 19. With radius 7 the
    // knob stays 2 pixels inside the track at both ends.
    const float knob_x = (x0 + 12.0f) * (1.0f - checked) + (x0 + 26.0f) * checked;
    switch_painter.circle_filled({knob_x, cy + 0.5f}, knob_radius, Color32::from_rgba_premultiplied(0, 0, 0, 30));
    switch_painter.circle_filled({knob_x, cy}, knob_radius, Color32::white());
    if (draw_label) {
      const Vec2 at{x0 + 43.0f, cy - label->height() * 0.5f};
      // The layout is moved away here, so its height has to be read beforehand, as the position
      // above does.
      p.text_layout(at, std::move(label));
    }
    if (response.has_focus()) {
      p.rect_stroke(track.expand(2.5f), CornerRadius::same(11), Stroke{1.5f, t.accent}, StrokeKind::Inside);
    }
  }
  // With the label turned off, the tooltip is where its text can still be read on screen.
  if (!toggle.show_label) show_hover_tooltip(ui, response, toggle.label);
  return response;
}

}  // namespace wenlo_kit::toggle
