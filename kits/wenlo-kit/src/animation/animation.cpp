/*
 * Drives per-widget animations from state kept in the context's memory under a child of the
 * widget's id. A call reads the stored state, works out the value for the context's current time
 * and asks for a repaint while there is more to show. Two animations on one widget therefore need
 * different ids.
 */
#include "wenlo_kit/animation/animation.hpp"

#include <cmath>

namespace wenlo_kit::animation {

TransitionValue transition(float duration, Easing easing, Context& ctx, WidgetId id, float target,
                           bool reduced_motion, bool scale_by_distance) {
  const WidgetId key = id.child("wenlo-transition");
  const double now = ctx.time();
  const std::optional<TransitionState> stored = ctx.memory().get<TransitionState>(key);
  const TransitionStep step = step_transition(stored ? &*stored : nullptr, now, duration, easing, target,
                                              reduced_motion, scale_by_distance);
  if (!stored || !(*stored == step.state)) ctx.memory().put(key, step.state);
  if (step.result.moving) ctx.request_repaint();
  return step.result;
}

float cycle(float period, Context& ctx, WidgetId id, bool reduced_motion, bool active) {
  const WidgetId key = id.child("wenlo-cycle");
  // Dropping the stored start makes the next active call begin at phase 0 again. Writing the test
  // as !(period > 0) also catches NaN.
  if (!active || reduced_motion || !(period > 0.0f) || !std::isfinite(period)) {
    ctx.memory().remove<double>(key);
    return 0.0f;
  }
  const double now = ctx.time();
  if (!std::isfinite(now)) return 0.0f;
  double start = now;
  if (auto stored = ctx.memory().get<double>(key)) {
    start = *stored;
  } else {
    ctx.memory().put<double>(key, now);
  }
  ctx.request_repaint_after(0.016);
  return cycle_phase(start, now, period);
}

}  // namespace wenlo_kit::animation
