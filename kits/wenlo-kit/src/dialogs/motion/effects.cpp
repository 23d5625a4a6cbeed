/*
 * Computes clock-driven effects for dialogs: a shake offset, a looping phase and a copy button
 * that confirms its click. Each derives its state from timeline::now and asks for another repaint
 * while it is running. With reduced motion the movement stops, but the copied label still appears.
 */
#include "wenlo_kit/dialogs/motion/effects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::effects {

float shake(Context& ctx, WidgetId id) {
  if (ctx.style()->reduced_motion()) return 0.0f;
  const auto start = dialog::shake_time_get(ctx, id);
  if (!start) return 0.0f;
  const double t = std::max(timeline::now(ctx) - *start, 0.0);
  if (t >= 0.32) return 0.0f;
  ctx.request_repaint();
  // A 4.5 Hz sine that fades out: about 4.7 near its first peak at 0.056 s and only about 0.18 at
  // the 0.32 s cut-off, so stopping there shows hardly any jump.
  return static_cast<float>(7.5 * std::exp(-8.5 * t) * std::sin(2.0 * std::numbers::pi * 4.5 * t));
}

float pulse_phase(Context& ctx, float period) {
  if (ctx.style()->reduced_motion()) return 0.5f;
  ctx.request_repaint();
  const double p = period > 0.25f ? static_cast<double>(period) : 0.25;  // NaN too
  return static_cast<float>(std::fmod(timeline::now(ctx), p) / p);
}

bool copy_feedback(Ui& ui, WidgetId id, const DialogTexts& texts, std::string_view label, std::string_view text) {
  Context& ctx = ui.ctx();
  const double now = timeline::now(ctx);
  const std::optional<double> t0 = dialog::copy_time_get(ctx, id);
  const double since = t0 ? now - *t0 : -1.0;
  const bool copied = t0 && since >= 0.0 && since < 1.8;
  if (copied) ctx.request_repaint();

  Button b;
  b.label = copied ? texts.copied : label;
  b.leading_icon = copied ? IconCode{131} : IconCode{79};
  b.variant = ButtonVariant::Ghost;
  b.size = ControlSize::Small;
  b.selected = copied;
  const Response response = dialog_button(ui, b);

  if (t0 && !ctx.style()->reduced_motion() && since >= 0.0 && since < 0.46) {
    ctx.request_repaint();
    const double d = since / 0.46;
    // Fast start, slow end: halfway through, e is 0.75, the ring has grown by 7.5 and alpha is 35.
    const float e = static_cast<float>(1.0 - (1.0 - d) * (1.0 - d));
    const auto alpha = static_cast<std::uint8_t>(std::clamp(std::round((1.0f - e) * 140.0f), 0.0f, 255.0f));
    if (alpha > 0) {
      const Color32 success = theme::of_ui(ui).success;
      ui.painter().rect_stroke(response.rect.expand(10.0f * e), CornerRadius::same(8),
                               Stroke{1.5f, color::with_alpha(success, alpha)}, StrokeKind::Outside);
    }
  }
  if (!response.clicked()) return false;
  ctx.copy_text(std::string(text));
  // Stored after the button was drawn, so the copied look starts with the repaint requested below.
  dialog::copy_time_set(ctx, id, std::isfinite(now) ? now : 0.0);
  ctx.request_repaint();
  return true;
}

}  // namespace wenlo_kit::effects
