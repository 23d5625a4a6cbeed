#include "wenlo_kit/dialogs/motion/effects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/memory/motion.hpp"

namespace wenlo_kit::effects {

float shake(Context& ctx, WidgetId id) {
  if (ctx.style()->reduced_motion()) return 0.0f;
  const auto start = dialog::shake_time_get(ctx, id);
  if (!start) return 0.0f;
  const double t = std::max(timeline::now(ctx) - *start, 0.0);
  if (t >= 0.32) return 0.0f;
  ctx.request_repaint();
  return static_cast<float>(7.5 * std::exp(-8.5 * t) * std::sin(2.0 * std::numbers::pi * 4.5 * t));
}

float pulse_phase(Context& ctx, float period) {
  if (ctx.style()->reduced_motion()) return 0.5f;
  ctx.request_repaint();
  const double p = period > 0.25f ? static_cast<double>(period) : 0.25;  // NaN too
  return static_cast<float>(std::fmod(timeline::now(ctx), p) / p);
}

}  // namespace wenlo_kit::effects
