/*
 * Tests the animation helpers through whole harness frames, checking the values returned, the
 * repaint requests and what stays in the context's memory. The frame functions capture locals by
 * reference, so changing a local between frames changes the input of the next one.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

const WidgetId kId = WidgetId::from_string("fade");

}  // namespace

TEST(AnimationTransition, EasesInMemoryAndRepaintsOnlyWhileMoving) {
  Harness h;
  TransitionValue v;
  float target = 0;
  auto ui = [&](Ui& root) { v = animation::transition(0.2f, Easing::EaseOutCubic, root.ctx(), kId, target, false, true); };
  EXPECT_FALSE(h.frame(ui).repaint());
  EXPECT_EQ(v.value, 0.0f);
  target = 1;
  EXPECT_TRUE(h.frame(ui).repaint());
  EXPECT_TRUE(v.moving);
  // The frame adds its own dt, so that is taken off here to land 0.1 s after the segment began.
  // Halfway through 0.2 s the curve gives 1 - 0.5³ = 0.875.
  h.advance(0.1 - h.ctx().input().dt());
  h.frame(ui);
  EXPECT_NEAR(v.value, 0.875f, 1e-4f);
  h.advance(0.2);
  EXPECT_FALSE(h.frame(ui).repaint());
  EXPECT_EQ(v.value, 1.0f);
  // The record lives under the id combined with "wenlo-transition".
  EXPECT_TRUE(h.ctx().memory().contains<TransitionState>(kId.child("wenlo-transition")));
}

TEST(AnimationTransition, ReducedMotionJumpsWithoutRepaint) {
  Harness h;
  const Theme still = Theme::from_key(make_theme_key(KitAccent::Blue, ThemePreference::Dark, true, true), {});
  bool on = false;
  float v = -1;
  auto ui = [&](Ui& root) { v = still.animate_bool(root.ctx(), kId, on, 0.16f, Easing::Smoothstep); };
  // This frame records the false state, so the next one is a real change and not a first showing.
  h.frame(ui);
  on = true;
  EXPECT_FALSE(h.frame(ui).repaint());
  EXPECT_EQ(v, 1.0f);
}

TEST(AnimationCycle, RunsWhileActiveAndRestartsAtZero) {
  Harness h;
  bool active = true, reduced = false;
  float period = 1.2f, phase = -1;
  auto ui = [&](Ui& root) { phase = animation::cycle(period, root.ctx(), kId, reduced, active); };
  const auto& first = h.frame(ui);
  EXPECT_EQ(phase, 0.0f);
  EXPECT_NEAR(first.output.repaint_after, 0.016, 1e-9);
  // 0.6 s into a period of 1.2 s is phase 0.5.
  h.advance(0.6 - h.ctx().input().dt());
  h.frame(ui);
  EXPECT_NEAR(phase, 0.5f, 1e-3f);
  active = false;
  h.frame(ui);
  EXPECT_EQ(phase, 0.0f);
  // Stopping removes the stored value, so the restart below begins at phase 0 and not partway
  // through.
  EXPECT_FALSE(h.ctx().memory().contains<double>(kId.child("wenlo-cycle")));
  active = true;
  h.frame(ui);
  EXPECT_EQ(phase, 0.0f);
  reduced = true;
  // An infinite delay means that no timed repaint was asked for.
  EXPECT_TRUE(std::isinf(h.frame(ui).output.repaint_after));
  EXPECT_EQ(phase, 0.0f);
  reduced = false;
  for (float bad : {0.0f, -1.0f, INFINITY, NAN}) {
    period = bad;
    h.frame(ui);
    EXPECT_EQ(phase, 0.0f) << bad;
  }
}
