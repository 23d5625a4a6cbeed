/*
 * Provides the text and spinner widgets used in dialogs. Both text variants share one path that
 * lays out the text, reserves the measured size, paints if visible and reports the text as a
 * label; they differ only in wrap width.
 */
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "wenlo_kit/memory/motion.hpp"

namespace wenlo_kit::dialogs {

namespace {

Response text_widget(Ui& ui, std::string_view text, FontId font, Color32 color, float wrap) {
  // Done before the layout because the colour is an input to it.
  if (!ui.is_enabled()) color = color.gamma_multiply(ui.style().visuals.disabled_alpha);
  auto layout = ui.painter().layout(std::string(text), font, color, wrap);
  auto [rect, response] = ui.allocate_exact_size(layout->size, Sense::hover());
  if (ui.is_rect_visible(rect)) ui.painter().text_layout(rect.min, layout);
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), text); });
  return response;
}

}  // namespace

Response wrapped_text(Ui& ui, std::string_view text, FontId font, Color32 color) {
  return text_widget(ui, text, font, color, std::max(ui.available_width(), 1.0f));
}

Response line_text(Ui& ui, std::string_view text, FontId font, Color32 color) {
  return text_widget(ui, text, font, color, std::numeric_limits<float>::infinity());
}

void spinner(Ui& ui, float size, Color32 color) {
  const auto [rect, response] = ui.allocate_exact_size({size, size}, Sense::hover());
  if (!ui.is_rect_visible(rect)) return;
  const bool still = ui.style().reduced_motion();
  if (!still) ui.ctx().request_repaint();
  // One turn per second; under reduced motion the arc stays at angle 0 and no repaint is
  // requested.
  const double start = still ? 0.0 : timeline::now(ui.ctx()) * 2.0 * std::numbers::pi;
  constexpr int kSegments = 24;
  // One unit inside the edge leaves room for half of the 1.5 stroke.
  const float r = size / 2.0f - 1.0f;
  std::vector<Vec2> points;
  points.reserve(kSegments + 1);
  for (int i = 0; i <= kSegments; ++i) {
    // Three quarters of a circle, 11.25 degrees per segment.
    const double a = start + 1.5 * std::numbers::pi * i / kSegments;
    points.push_back(rect.center() + Vec2{r * static_cast<float>(std::cos(a)), r * static_cast<float>(std::sin(a))});
  }
  ui.painter().path(std::move(points), false, Color32{}, Stroke{1.5f, color});
}

}  // namespace wenlo_kit::dialogs
