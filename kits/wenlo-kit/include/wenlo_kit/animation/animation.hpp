#pragma once
// Values that ease toward a target and looping phases, kept per widget id in toolkit memory.
#include "wenlo_kit/animation/easing.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit::animation {

// Eases toward target over `duration` seconds (scaled by the distance when asked); the first
// call shows the target at once. Requests a repaint while moving.
TransitionValue transition(float duration, Easing easing, Context& ctx, WidgetId id, float target,
                           bool reduced_motion, bool scale_by_distance);

// Phase 0 ≤ p < 1 of a loop of `period` seconds while active; 0 (and forgotten) otherwise or
// with reduced motion. Asks for a repaint 16 ms on while running.
float cycle(float period, Context& ctx, WidgetId id, bool reduced_motion, bool active);

}  // namespace wenlo_kit::animation
