/*
 * Drives animation from values kept in memory: a call moves a stored value towards its target or
 * measures the time since an opening. The timeline functions wrap this and request a repaint while
 * something still moves; with reduced motion they skip the animation and leave the stored values
 * alone. Entrances rely on a frame stamp that must be refreshed in every frame the surface is
 * drawn. The remembered functions serve another need, carrying a result from a discarded pass into
 * the one that is kept.
 */
#include "wenlo_kit/memory/motion.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/memory/ui_state.hpp"

namespace wenlo_kit {

namespace {

// Exponential easing that does not depend on the frame rate. With rate 18 and dt 0.016, k is about
// 0.75, so a value at 0 with target 1 moves to about 0.25.
float step(KitMemory& memory, WidgetId key, float target, double now, float rate, double max_dt, float snap) {
  // A new key starts at its target, so the first call returns the target without animating.
  MotionValue prev = memory.get_or<MotionValue>(key, MotionValue{now, target});
  // A clock that went back counts as no time, and a long pause counts as max_dt, so one late frame
  // does not finish the move.
  const double dt = std::clamp(now - prev.time, 0.0, max_dt);
  const double k = std::exp(-static_cast<double>(rate) * dt);
  float value = static_cast<float>(prev.value + (target - prev.value) * (1.0 - k));
  // Exponential decay only approaches the target. The snap ends it, and with it the repaint
  // requests that test the same threshold.
  if (std::abs(target - value) < snap) value = target;
  memory.put<MotionValue>(key, MotionValue{now, value});
  return value;
}

}  // namespace

namespace motion {

float smooth_state(KitMemory& memory, WidgetId key, float target, double now, float rate) {
  return step(memory, key, target, now, std::max(rate, 1.0f), 0.1, timeline::kSmoothSnap);
}

float hover_state(KitMemory& memory, WidgetId key, bool hovered, double now) {
  return step(memory, key, hovered ? 1.0f : 0.0f, now, hovered ? 18.0f : 13.0f, 0.08, timeline::kHoverSnap);
}

// Returns when the current opening began. With a stamp from frame 10, a call in frame 11 keeps the
// time and one in frame 13 restarts it; repeated calls within a frame keep it too.
double entrance_state(KitMemory& memory, WidgetId key, double now, std::uint64_t frame) {
  return memory.update<OpeningStamp>(key, OpeningStamp{now, frame}, [&](OpeningStamp& s) {
    // Holding at the maximum avoids a wrap to 0, which would look like a gap.
    const std::uint64_t next = s.frame == UINT64_MAX ? s.frame : s.frame + 1;
    if (next < frame) s.open_time = now;  // not drawn in the previous frame: opening again
    s.frame = frame;
    return s.open_time;
  });
}

}  // namespace motion

namespace modal {
double enter_state(Context& ctx, WidgetId modal) {
  return motion::entrance_state(ctx.memory(), modal.child("wenlo-modal-enter"), timeline::now(ctx), ctx.frame_nr());
}
}  // namespace modal

namespace timeline {

double now(const Context& ctx) {
  const double t = ctx.time();
  return std::isfinite(t) && t > 0.0 ? t : 0.0;
}

float smooth(Context& ctx, WidgetId id, float target, float rate) {
  if (!std::isfinite(target)) target = 0.0f;
  if (ctx.style()->reduced_motion()) return target;
  const float v = motion::smooth_state(ctx.memory(), id.child("dk-smooth"), target, now(ctx), rate);
  if (std::abs(target - v) >= kSmoothSnap) ctx.request_repaint();
  return v;
}

float hover(Context& ctx, WidgetId id, bool hovered) {
  const float target = hovered ? 1.0f : 0.0f;
  if (ctx.style()->reduced_motion()) return target;
  const float v = motion::hover_state(ctx.memory(), id.child("dk-hover"), hovered, now(ctx));
  if (std::abs(target - v) >= kHoverSnap) ctx.request_repaint();
  return v;
}

float settle_curve(float s) {
  // The negated test also sends NaN to 0.
  if (!(s > 0.0f)) return 0.0f;
  if (s >= 1.0f) return 1.0f;
  const double x = 7.5 * s;
  // At x = 7.5 the rise is 0.9952988, so dividing by that makes the curve reach 1 at s = 1. For s
  // = 0.5 the result is about 0.892.
  const double rise = 1.0 - std::exp(-x) * (1.0 + x);
  return static_cast<float>(std::clamp(rise / 0.9952988, 0.0, 1.0));
}

Entrance entrance(Context& ctx, WidgetId id, bool instant) {
  if (instant || ctx.style()->reduced_motion()) return Entrance{};
  const double t = now(ctx);
  const double opened = motion::entrance_state(ctx.memory(), id.child("dk-entrance"), t, ctx.frame_nr());
  Entrance e;
  e.elapsed = static_cast<float>(std::max(t - opened, 0.0));
  // Cubic ease-out: after 0.065 s the surface is halfway through its 0.13 s, and its opacity is 1
  // - 0.5 cubed = 0.875.
  auto ease = [](float x) { return 1.0f - std::pow(1.0f - x, 3.0f); };
  e.scrim_opacity = ease(std::clamp(e.elapsed / 0.17f, 0.0f, 1.0f));
  e.surface_opacity = ease(std::clamp(e.elapsed / 0.13f, 0.0f, 1.0f));
  e.settle_progress = settle_curve(std::clamp(e.elapsed / 0.23f, 0.0f, 1.0f));
  e.slide_offset = 12.0f * (1.0f - e.settle_progress);
  e.settled = e.settle_progress >= 1.0f && e.scrim_opacity >= 1.0f && e.surface_opacity >= 1.0f;
  if (e.elapsed < 0.348f) ctx.request_repaint();
  return e;
}

}  // namespace timeline

namespace {

// The rule of `remembered`, over a pair of store and take accessors.
template <class T, class Put, class Take>
T carry_over(Context& ctx, WidgetId key, T none, T value, Put put, Take take) {
  // A discarded pass saves its result and returns none, so the caller does not act twice. With
  // none 0 and value 2 it returns 0, and the next kept pass returns 2 even if its own value is 0.
  if (ctx.passes().will_discard()) {
    if (value != none) put(ctx, key, value);
    return none;
  }
  // Taken even when the fresh value wins, because an old result left in the store would surface in
  // a later pass.
  const std::optional<T> stored = take(ctx, key);
  if (value != none) return value;
  return stored.value_or(none);
}

}  // namespace

std::uint8_t remembered_choice(Context& ctx, WidgetId key, std::uint8_t none, std::uint8_t value) {
  return carry_over<std::uint8_t>(ctx, key, none, value, ui_state::insert_u8_b, ui_state::take_u8_b);
}

// Uses the same bool slot as ui_state::get_bool, so the key must not also hold an ordinary flag.
bool remembered_flag(Context& ctx, WidgetId key, bool value) {
  return carry_over<bool>(ctx, key, false, value, ui_state::set_bool, ui_state::take_bool);
}

std::uint8_t remembered_outcome(Context& ctx, WidgetId key, std::uint8_t none, std::uint8_t value) {
  return carry_over<std::uint8_t>(ctx, key, none, value, ui_state::insert_u8_a, ui_state::take_u8_a);
}

}  // namespace wenlo_kit
