#pragma once
// Easing curves and the eased value record kept per animated widget.
#include <cstdint>

namespace wenlo_kit {

enum class Easing : std::uint8_t { Linear = 0, EaseOutCubic = 1, Smoothstep = 2 };

struct TransitionState {
  double start = 0;   // input time the current segment began
  float from = 0;     // value at start
  float to = 0;       // target
  float duration = 0; // seconds of a full segment
  Easing easing = Easing::Smoothstep;
  bool scale_by_distance = false;  // a segment lasts duration × min(|to − from|, 1)

  friend bool operator==(const TransitionState&, const TransitionState&) = default;
};

struct TransitionValue {
  float value = 0;
  bool moving = false;
};

namespace animation {

// t outside 0..1 is clamped, a non-finite t counts as 0; unknown easings act as Smoothstep.
float ease(Easing easing, float t);

}  // namespace animation

TransitionValue value_at(const TransitionState& state, double now);

// One frame of a transition toward `target`: the stored state (if any) is kept, retargeted from
// its current value, or jumped to the target (no duration, reduced motion, clock went back).
struct TransitionStep {
  TransitionState state;
  TransitionValue result;
};
TransitionStep step_transition(const TransitionState* stored, double now, float duration, Easing easing,
                               float target, bool reduced_motion, bool scale_by_distance);

// Phase 0 ≤ p < 1 of a loop of `period` seconds that began at `start`.
float cycle_phase(double start, double now, float period);

}  // namespace wenlo_kit
