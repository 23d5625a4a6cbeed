/*
 * Checks the test harness itself: how pointer input becomes hover, clicks and focus, and what a
 * frame records as shapes and access entries. Input calls such as click, press and move_to are
 * chained first, and the frame call after them runs the ui function with that input. The click
 * tests run one frame beforehand, so the button is laid out when the pointer arrives.
 */
#include <gtest/gtest.h>

#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

// A stand-in button: a filled rectangle that senses clicks and reports itself.
Response test_button(Ui& ui, std::string_view label, Vec2 size = {80, 24}) {
  auto [rect, response] = ui.allocate_exact_size(size, Sense::click());
  ui.painter().rect_filled(rect, CornerRadius::same(4), response.hovered() ? Color32::white() : Color32::from_rgb(40, 40, 40));
  // The description is built in a callback, so the work can be skipped when nobody listens.
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, ui.is_enabled(), label); });
  return response;
}

}  // namespace

TEST(Harness, AClickFrameLeavesOneButtonRecord) {
  Harness h;
  int clicks = 0;
  auto ui = [&](Ui& root) {
    if (test_button(root, "Open").clicked()) ++clicks;
  };
  h.frame(ui);
  const auto& f = h.click({20, 10}).frame(ui);
  EXPECT_EQ(clicks, 1);
  const auto buttons = f.access_with_role(WidgetRole::Button);
  // Stops the test on a wrong count, since the lines below index the first record.
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->info.label, "Open");
  EXPECT_TRUE(buttons[0]->info.enabled);
  EXPECT_FALSE(buttons[0]->info.selected.has_value());
  ASSERT_EQ(f.shapes<RectShape>().size(), 1u);
  EXPECT_EQ(f.shapes<RectShape>()[0]->rect, Rect::from_min_size({0, 0}, {80, 24}));
  EXPECT_EQ(f.shapes<RectShape>()[0]->fill, Color32::white());  // hovered under the pointer
  // A click takes focus to the clicked widget.
  EXPECT_TRUE(f.focused.has_value());
}

TEST(Harness, RecordsAreBuiltOnlyWhileTheRecorderListens) {
  Harness h(wenlo_kit_testing::HarnessOptions{.listen_access = false});
  int built = 0;
  const auto& f = h.frame([&](Ui& root) {
    auto r = root.allocate_response({10, 10}, Sense::click());
    r.widget_info([&] {
      ++built;
      return WidgetInfo::labeled(WidgetRole::Button, true, "x");
    });
  });
  // The zero count shows that the callback itself was not run, which an empty access list alone
  // would not prove.
  EXPECT_EQ(built, 0);
  EXPECT_TRUE(f.access.empty());
}

TEST(Harness, PressAndReleaseFarApartIsNoClick) {
  Harness h;
  int clicks = 0;
  auto ui = [&](Ui& root) {
    if (test_button(root, "Open", {200, 40}).clicked()) ++clicks;
  };
  h.frame(ui);
  h.move_to({10, 10}).press({10, 10}).frame(ui);
  h.move_to({17, 10}).release({17, 10}).frame(ui);  // 7 points: beyond the 6 point click distance
  EXPECT_EQ(clicks, 0);
  h.move_to({10, 10}).press({10, 10}).frame(ui);
  // Exactly 6 points of travel still make a click: the limit is inclusive.
  h.move_to({16, 10}).release({16, 10}).frame(ui);
  EXPECT_EQ(clicks, 1);
}
