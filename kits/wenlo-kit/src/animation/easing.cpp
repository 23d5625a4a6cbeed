/*
 * Holds the timing maths of the animations as functions of their arguments alone, with no access
 * to the context. step_transition() picks the state to keep and reads its value through
 * value_at(), which shapes the progress with ease(); cycle_phase() is the repeating counterpart.
 */
#include "wenlo_kit/animation/easing.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"

namespace wenlo_kit {
namespace {

// 1 − 2⁻²⁵: the last f32 step below 1 counts as arrived.
constexpr float kArrived = 1.0f - 0x1p-25f;

using base_core::finite_or_zero;

}  // namespace

namespace animation {

float ease(Easing easing, float t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  switch (easing) {
    case Easing::Linear:
      return t;
    case Easing::EaseOutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    default:
      // Smoothstep, flat at both ends: t = 0.25 gives 2.5 * 0.0625 = 0.15625.
      return (3.0f - 2.0f * t) * t * t;
  }
}

}  // namespace animation

TransitionValue value_at(const TransitionState& s, double now) {
  // With distance scaling a 0.2 s transition from 0 to 0.5 takes 0.1 s; a distance of 1 or more
  // takes the full time.
  const float d = s.scale_by_distance ? s.duration * std::min(std::fabs(s.to - s.from), 1.0f) : s.duration;
  // Leaving here on a zero duration also keeps the division below from dividing by zero.
  if (s.from == s.to || d == 0.0f) return {s.to, false};
  const float p = static_cast<float>(std::clamp((now - s.start) / static_cast<double>(d), 0.0, 1.0));
  if (p >= kArrived) return {s.to, false};
  const float e = animation::ease(s.easing, p);
  return {s.from * (1.0f - e) + s.to * e, true};
}

TransitionStep step_transition(const TransitionState* stored, double now, float duration, Easing easing,
                               float target, bool reduced_motion, bool scale_by_distance) {
  duration = std::max(finite_or_zero(duration), 0.0f);
  target = finite_or_zero(target);
  if (!std::isfinite(now)) now = 0.0;
  TransitionState next;
  // Setting from and to both to the target makes value_at() report it as settled at once. A clock
  // behind the stored start takes this path too.
  if (stored == nullptr || duration == 0.0f || reduced_motion || now < stored->start) {
    next = {now, target, target, duration, easing, scale_by_distance};
  } else if (stored->to != target || stored->duration != duration || stored->easing != easing ||
             stored->scale_by_distance != scale_by_distance) {
    // Retargeting starts from what is on screen now, so the motion stays continuous.
    next = {now, value_at(*stored, now).value, target, duration, easing, scale_by_distance};
  } else {
    next = *stored;
  }
  return {next, value_at(next, now)};
}

float cycle_phase(double start, double now, float period) {
  const double p = static_cast<double>(period);
  double r = std::fmod(now - start, p);
  // fmod keeps the sign of now - start: with a period of 1, -0.25 becomes 0.75.
  if (r < 0) r += p;
  const float phase = static_cast<float>(r / p);
  // Narrowing to float can round up to 1, which wraps to 0 so the phase stays below 1; a NaN, as a
  // zero period gives, fails the test and also ends as 0.
  return phase < 1.0f ? phase : 0.0f;
}

}  // namespace wenlo_kit
