/*
 * Checks pointer::drag_start, which is called every frame with a click-sensing response and a
 * DragStartState that the caller keeps. A press inside arms the state, and a release after enough
 * travel yields one pair of points unless Escape came first. Results are counted over all frames,
 * so a repeated report fails as well.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/components/drag_start.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

TEST(DragStart, ReportsOnceOnTheReleaseUnlessEscapeCancelled) {
  for (bool escape : {false, true}) {
    Harness h;
    DragStartState state;
    std::optional<std::pair<Vec2, Vec2>> got;
    int reports = 0;
    auto ui = [&](Ui& root) {
      const Response r = root.allocate_response({200, 100}, Sense::click());
      got = pointer::drag_start(root, r, state);
      reports += got ? 1 : 0;
    };
    h.frame(ui);
    h.move_to({20, 20}).press({20, 20}).frame(ui);
    EXPECT_EQ(state.armed, 1u);
    h.move_to({60, 40}).frame(ui);
    if (escape) h.tap(Key::Escape);
    h.frame(ui);
    h.release({90, 50}).frame(ui);
    h.frame(ui);
    EXPECT_EQ(reports, escape ? 0 : 1);
    EXPECT_EQ(state.armed, 0u);
  }
}

TEST(DragStart, AClickIsNoDragAndAPressOutsideDoesNotArm) {
  Harness h;
  DragStartState state;
  int reports = 0;
  auto ui = [&](Ui& root) {
    const Response r = root.allocate_response({200, 100}, Sense::click());
    reports += pointer::drag_start(root, r, state) ? 1 : 0;
  };
  h.frame(ui);
  h.click({20, 20}).frame(ui);
  h.press({20, 20}).frame(ui);
  // This travel of 3 across and 2 down, about 3.6 points, still counts as a click.
  h.release({23, 22}).frame(ui);
  h.press({300, 300}).frame(ui);
  EXPECT_EQ(state.armed, 0u);
  // The release is inside but the press was not, so the unarmed state reports nothing.
  h.move_to({20, 20}).release({20, 20}).frame(ui);
  EXPECT_EQ(reports, 0);
}
