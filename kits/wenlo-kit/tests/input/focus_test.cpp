/*
 * Runs frames with three clickable widgets through the harness and checks which one has the
 * keyboard focus afterwards. Each test draws a plain frame first, because that registers the
 * widgets and fills the ids of Row. A tap or click queued on the harness takes effect in the frame
 * run next, and the focus is read from that frame's result or from h.last(). Focus carries over
 * between frames, so later steps build on what earlier ones left.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

// Three focusable widgets in a row; ids a, b, c.
struct Row {
  WidgetId ids[3];
  bool draw_c = true;
  std::function<void(Ui&)> extra;
  void operator()(Ui& root) {
    root.horizontal([&](Ui& ui) {
      for (int i = 0; i < (draw_c ? 3 : 2); ++i) {
        const Rect r = ui.allocate_space({40, 20});
        // The ids are written while drawing, which is why tests pass the row with std::ref: a copy
        // would keep them to itself. The extra function runs after this loop and can therefore use
        // them even in the first frame.
        ids[i] = root.make_id("w", static_cast<std::uint64_t>(i));
        ui.interact(r, ids[i], Sense::click());
      }
    });
    if (extra) extra(root);
  }
};

}  // namespace

TEST(Focus, TabAndShiftTabWalkTheFocusableWidgetsWrapping) {
  Harness h;
  Row row;
  h.frame(std::ref(row));
  EXPECT_EQ(h.tap(Key::Tab).frame(std::ref(row)).focused, row.ids[0]);
  EXPECT_EQ(h.tap(Key::Tab).frame(std::ref(row)).focused, row.ids[1]);
  EXPECT_EQ(h.tap(Key::Tab, Modifiers::shift_only()).frame(std::ref(row)).focused, row.ids[0]);
  EXPECT_EQ(h.tap(Key::Tab, Modifiers::shift_only()).frame(std::ref(row)).focused, row.ids[2]);
  EXPECT_EQ(h.tap(Key::ArrowLeft).frame(std::ref(row)).focused, row.ids[1]);
  EXPECT_EQ(h.tap(Key::Escape).frame(std::ref(row)).focused, std::nullopt);
}

TEST(Focus, LockFilterKeepsArrowsWithTheWidgetFromTheNextFrame) {
  Harness h;
  Row row;
  // The lock is asked for again in each frame, since extra runs with each drawing of the row. It
  // has no effect on the arrows until its widget has kept the focus from one frame into the next.
  row.extra = [&](Ui& ui) { ui_state::lock_focus_horizontal_arrows(ui.ctx(), row.ids[1]); };
  h.frame(std::ref(row));
  h.frame([&](Ui& ui) {
    row(ui);
    ui_state::request_focus(ui.ctx(), row.ids[1]);
  });
  h.frame(std::ref(row));  // focused last frame and now: the filter takes hold
  EXPECT_EQ(h.tap(Key::ArrowRight).frame(std::ref(row)).focused, row.ids[1]);
  EXPECT_EQ(h.tap(Key::Tab).frame(std::ref(row)).focused, row.ids[2]);  // Tab is not filtered
}

TEST(Focus, RequestDropsAPendingMoveAndTextInputFocusKeepsIt) {
  Harness h;
  Row row;
  h.frame(std::ref(row));
  h.tap(Key::Tab).frame([&](Ui& ui) {
    row(ui);
    ui_state::request_focus(ui.ctx(), row.ids[2]);
  });
  EXPECT_EQ(h.last().focused, row.ids[2]);
  // Focus is on the third widget here, so a Tab alone would wrap to the first. Ending on the
  // second shows that the move was applied after focus_text_input had chosen the first.
  h.tap(Key::Tab).frame([&](Ui& ui) {
    row(ui);
    ui_state::focus_text_input(ui.ctx(), row.ids[0]);
  });
  EXPECT_EQ(h.last().focused, row.ids[1]);  // the Tab still moved on from the new focus
}

TEST(Focus, HasOrHadFocusAndWidgetsThatVanish) {
  Harness h;
  Row row;
  h.frame(std::ref(row));
  h.frame([&](Ui& ui) {
    row(ui);
    ui_state::request_focus(ui.ctx(), row.ids[2]);
  });
  h.frame([&](Ui& ui) {
    row(ui);
    ui_state::surrender_focus(ui.ctx(), row.ids[1]);  // not the focused one: nothing happens
    EXPECT_TRUE(ui_state::is_focused(ui.ctx(), row.ids[2]));
    ui_state::surrender_focus(ui.ctx(), row.ids[2]);
    EXPECT_TRUE(ui_state::has_or_had_focus(ui.ctx(), row.ids[2]));  // lost to nothing: once more
    ui_state::request_focus(ui.ctx(), row.ids[0]);
    EXPECT_FALSE(ui_state::has_or_had_focus(ui.ctx(), row.ids[2]));
  });
  row.draw_c = false;
  h.frame([&](Ui& ui) {
    row(ui);
    // This id is drawn in neither frame. The focus survives the frame that asked for it and is
    // dropped in the following one, which gives a new widget one frame to appear.
    ui_state::focus_segment(ui.ctx(), WidgetId::from_string("gone"), 0);
  });
  EXPECT_EQ(h.last().focused, WidgetId::from_string("gone").child("seg", 0));
  EXPECT_EQ(h.frame(std::ref(row)).focused, std::nullopt);  // not drawn: focus dropped
}

TEST(Focus, ClickingFocusesAndPressingElsewhereTakesFocusAway) {
  Harness h;
  Row row;
  h.frame(std::ref(row));
  EXPECT_EQ(h.click({50, 10}).frame(std::ref(row)).focused, row.ids[1]);
  EXPECT_EQ(h.click({500, 500}).frame(std::ref(row)).focused, std::nullopt);
  // Space on the focused widget is a click.
  h.frame([&](Ui& ui) {
    row(ui);
    ui_state::request_focus(ui.ctx(), row.ids[0]);
  });
  bool clicked = false;
  h.tap(Key::Space).frame([&](Ui& ui) {
    ui.horizontal([&](Ui& r) {
      const Rect rect = r.allocate_space({40, 20});
      // The widget is drawn outside Row to get at its response, so it must reuse the id that was
      // given the focus; under another id the Space would not reach it.
      clicked = r.interact(rect, row.ids[0], Sense::click()).clicked();
    });
  });
  EXPECT_TRUE(clicked);
}

TEST(Focus, APointerFocusHoldsTheKeysOnlyWhenTheWidgetLocksSome) {
  Harness h;
  Row row;
  h.frame(std::ref(row));
  h.click({50, 10}).frame(std::ref(row));
  ASSERT_EQ(h.last().focused, row.ids[1]);
  h.frame(std::ref(row));
  EXPECT_FALSE(h.ctx().focus().holds_keys()) << "a clicked plain widget";
  // Tab moves the focus from the keyboard: the next widget holds the keys.
  h.tap(Key::Tab).frame(std::ref(row));
  ASSERT_EQ(h.last().focused, row.ids[2]);
  EXPECT_TRUE(h.ctx().focus().holds_keys());

  // A clicked widget that locks the arrows (a slider) holds them from its filter on.
  row.extra = [&](Ui& ui) { ui_state::lock_focus_arrows(ui.ctx(), row.ids[0]); };
  h.click({10, 10}).frame(std::ref(row));
  ASSERT_EQ(h.last().focused, row.ids[0]);
  // The click gives focus at once, but the lock counts only after the widget has held focus over
  // further frames, hence the two plain frames before the next check.
  EXPECT_FALSE(h.ctx().focus().holds_keys());
  h.frame(std::ref(row));
  h.frame(std::ref(row));
  EXPECT_TRUE(h.ctx().focus().holds_keys());
}
