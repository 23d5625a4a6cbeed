/*
 * Tests the easing curves and the stepping functions with explicit times, without a context or a
 * harness. The driver feeds the state returned by one step into the next, so the calls on one
 * driver form a single timeline and their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/animation/easing.hpp"

using namespace wenlo_kit;

namespace {

// Drives one transition the way a widget does, frame by frame.
struct Driver {
  std::optional<TransitionState> state;
  TransitionValue frame(double now, float target, float duration = 0.2f, bool reduced = false) {
    // A null state marks the first frame, which shows the target at once instead of easing to it.
    auto step = step_transition(state ? &*state : nullptr, now, duration, Easing::EaseOutCubic, target, reduced, true);
    state = step.state;
    return step.result;
  }
};

}  // namespace

TEST(Ease, CurvesClampAndIgnoreNonFiniteInput) {
  EXPECT_FLOAT_EQ(animation::ease(Easing::Linear, 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(animation::ease(Easing::EaseOutCubic, 0.5f), 0.875f);
  EXPECT_FLOAT_EQ(animation::ease(Easing::Smoothstep, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(animation::ease(static_cast<Easing>(7), 0.25f), animation::ease(Easing::Smoothstep, 0.25f));
  for (Easing e : {Easing::Linear, Easing::EaseOutCubic, Easing::Smoothstep}) {
    // Non-finite input gives 0, even positive infinity, while finite input is clamped: 1.5 gives
    // 1.
    EXPECT_EQ(animation::ease(e, NAN), 0.0f);
    EXPECT_EQ(animation::ease(e, INFINITY), 0.0f);
    EXPECT_EQ(animation::ease(e, 1.5f), 1.0f);
    EXPECT_EQ(animation::ease(e, -1.0f), 0.0f);
  }
}

TEST(Transition, FirstFrameShowsTheTargetThenEasesToIt) {
  Driver d;
  auto first = d.frame(10.0, 0.0f);
  EXPECT_EQ(first.value, 0.0f);
  EXPECT_FALSE(first.moving);
  EXPECT_TRUE(d.frame(10.0, 1.0f).moving);  // a new target starts a segment
  auto half = d.frame(10.1, 1.0f);
  EXPECT_FLOAT_EQ(half.value, 0.875f);
  EXPECT_TRUE(half.moving);
  for (double t : {10.2, 10.25, 11.0}) {
    auto end = d.frame(t, 1.0f);
    EXPECT_EQ(end.value, 1.0f);
    EXPECT_FALSE(end.moving);
  }
  Driver fresh;
  EXPECT_EQ(fresh.frame(0.0, 1.0f).value, 1.0f);
}

TEST(Transition, ShortMovesAreQuickerWhenScaled) {
  Driver d;
  d.frame(0.0, 0.8f);
  d.frame(1.0, 1.0f);
  // The move from 0.8 to 1.0 covers a fifth of the range, so it takes a fifth of 0.2 s: still
  // moving after 0.039 s, done after 0.0401 s.
  EXPECT_TRUE(d.frame(1.039, 1.0f).moving);
  auto end = d.frame(1.0401, 1.0f);
  EXPECT_EQ(end.value, 1.0f);
  EXPECT_FALSE(end.moving);
}

TEST(Transition, RetargetingIsContinuous) {
  Driver d;
  d.frame(0.0, 0.0f);
  d.frame(0.0, 1.0f);
  const float shown = d.frame(0.1, 1.0f).value;
  // The target turns round at the same instant, so the new segment has to start from the 0.875 on
  // show, without a jump.
  auto back = d.frame(0.1, 0.0f);
  EXPECT_FLOAT_EQ(back.value, shown);
  EXPECT_TRUE(back.moving);
  EXPECT_LT(d.frame(0.15, 0.0f).value, shown);
}

TEST(Transition, JumpsWithReducedMotionNoDurationOrABackwardClock) {
  Driver d;
  d.frame(0.0, 0.0f);
  auto reduced = d.frame(0.0, 1.0f, 0.2f, true);
  EXPECT_EQ(reduced.value, 1.0f);
  EXPECT_FALSE(reduced.moving);
  auto none = d.frame(0.1, 0.0f, 0.0f);
  EXPECT_EQ(none.value, 0.0f);
  EXPECT_FALSE(none.moving);
  // This starts a segment toward 1, so the step back to 4.0 comes in the middle of a transition.
  d.frame(5.0, 1.0f);
  auto back = d.frame(4.0, 0.5f);
  EXPECT_EQ(back.value, 0.5f);
  EXPECT_FALSE(back.moving);
  // A NaN target is shown as 0, not as the 0.5 shown before.
  auto nan = d.frame(6.0, NAN, NAN);
  EXPECT_EQ(nan.value, 0.0f);
}

TEST(Cycle, PhaseWrapsIntoZeroToOne) {
  EXPECT_FLOAT_EQ(cycle_phase(2.0, 2.6, 1.2f), 0.5f);
  // 1.8 s is one and a half periods; the whole period drops out and 0.5 remains.
  EXPECT_FLOAT_EQ(cycle_phase(2.0, 3.8, 1.2f), 0.5f);
  // Minus 0.6 s is minus half a period, which wraps up to 0.5 instead of staying negative.
  EXPECT_FLOAT_EQ(cycle_phase(2.0, 1.4, 1.2f), 0.5f);  // before the start
  EXPECT_EQ(cycle_phase(0.0, 1.5, 0.5f), 0.0f);
  // As a float 1.2f lies slightly above the double 1.2, so the ratio is just under 1 and rounding
  // must not carry the phase up to 1.
  EXPECT_LT(cycle_phase(0.0, 1.2, 1.2f), 1.0f);
}
