/*
 * Feeds key, pointer, wheel, IME and window events to a harness and queries the input helpers
 * inside the frame that receives them. Order within a frame matters: a consume call takes a key
 * out, so a read after it shows what is left for later code. Tests of smoothing, dragging and
 * modal layers run several frames on one harness, because the answers depend on earlier frames.
 * The table-driven tests build a new harness per case to start without such state.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/ui/viewport.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {
constexpr Modifiers kCtrl = Modifiers::ctrl_command();
constexpr Modifiers kShift = Modifiers::shift_only();
constexpr Modifiers kAlt = Modifiers::alt_only();
}  // namespace

TEST(UiInput, EscapeIsSeenWithAnyModifiersButConsumedOnlyWithoutCtrl) {
  struct Case {
    Modifiers mods;
    bool consumed;
  };
  for (const Case c : {Case{kCtrl, false}, Case{kShift, true}, Case{{}, true}}) {
    Harness h;
    h.tap(Key::Escape, c.mods).frame([&](Ui& ui) {
      EXPECT_TRUE(ui_input::escape_pressed(ui.ctx()));
      EXPECT_EQ(ui_input::consume_escape(ui.ctx()), c.consumed);
      // Consuming removes the key press, so Escape stays visible exactly when the consume call
      // refused it, as with Ctrl held.
      EXPECT_EQ(ui_input::escape_pressed(ui.ctx()), !c.consumed);
    });
  }
}

TEST(UiInput, CommandPatternsMatchOnCtrlWhateverElseIsHeld) {
  Harness h;
  h.tap(Key::S, Modifiers{false, true, true, false, true}).tap(Key::Enter, kCtrl).frame([&](Ui& ui) {
    // Enter was tapped with Ctrl, which the plain Enter helper does not accept. The S press is
    // there once, so the first command call takes it and the second finds nothing.
    EXPECT_FALSE(ui_input::consume_enter(ui.ctx()));
    EXPECT_TRUE(ui_input::consume_command_s(ui.ctx()));
    EXPECT_FALSE(ui_input::consume_command_s(ui.ctx()));
  });
  h.tap(Key::ArrowUp).tap(Key::ArrowDown).frame([&](Ui& ui) {
    // With both arrows pressed, the down arrow is taken and gives 1, while the up arrow stays for
    // a later call.
    EXPECT_EQ(ui_input::consume_vertical_arrow(ui.ctx()), 1);
    EXPECT_TRUE(ui.ctx().input().key_pressed(Key::ArrowUp));
  });
}

TEST(UiInput, ArrowKeyStepTable) {
  struct Case {
    const char* name;
    Modifiers held;
    std::vector<Key> keys;
    std::optional<float> step;
    std::vector<Key> kept;
  };
  // Alt or Ctrl gives no step and leaves the key in place. Shift cuts the arrow step from 0.01 to
  // 0.002 but leaves the page step at 0.05. When both vertical arrows are pressed, one call uses
  // up only the first direction it finds, here up, so the steps do not cancel out.
  const Case cases[] = {
      {"Alt+Up", kAlt, {Key::ArrowUp}, std::nullopt, {Key::ArrowUp}},
      {"Ctrl+Right", kCtrl, {Key::ArrowRight}, std::nullopt, {Key::ArrowRight}},
      {"Shift+Up", kShift, {Key::ArrowUp}, 0.002f, {}},
      {"Shift+PageUp", kShift, {Key::PageUp}, 0.05f, {}},
      {"Up and Down", {}, {Key::ArrowUp, Key::ArrowDown}, 0.01f, {Key::ArrowDown}},
      {"Left", {}, {Key::ArrowLeft}, -0.01f, {}},
      {"PageDown", {}, {Key::PageDown}, -0.05f, {}},
      {"Home", {}, {Key::Home}, -10.0f, {}},
      {"End", {}, {Key::End}, 10.0f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.hold_modifiers(c.held);
    for (Key k : c.keys) h.tap(k, c.held);
    h.frame([&](Ui& ui) {
      EXPECT_EQ(ui_input::arrow_key_step(ui.ctx()), c.step);
      for (Key k : c.kept) EXPECT_TRUE(ui.ctx().input().key_pressed(k));
    });
  }
}

TEST(UiInput, SegmentNavigationWrapsAndIgnoresAnEmptyList) {
  struct Case {
    Key key;
    std::size_t expected;
  };
  // From index 0 of 3, the left arrow wraps to 2. Home gives 0 although the index does not change,
  // which differs from the empty result for no move.
  for (const Case c : {Case{Key::ArrowLeft, 2}, Case{Key::ArrowRight, 1}, Case{Key::End, 2}, Case{Key::Home, 0}}) {
    Harness h;
    h.tap(c.key).frame([&](Ui& ui) { EXPECT_EQ(segmented::arrow_navigation(ui.ctx(), 0, 3), c.expected); });
  }
  Harness h;
  h.tap(Key::ArrowLeft).frame([&](Ui& ui) {
    EXPECT_EQ(segmented::arrow_navigation(ui.ctx(), 0, 0), std::nullopt);
    EXPECT_TRUE(ui.ctx().input().key_pressed(Key::ArrowLeft));
  });
}

TEST(UiInput, AppShortcutMatchersRunInTurnUntilOneMatches) {
  Harness h;
  std::vector<std::string> ran;
  ui_input::ShortcutMatchers m;
  m.command_keys = [&](FrameInput& in) {
    ran.push_back("command");
    return in.consume_key(KeyPattern::Command, Key::Z);
  };
  m.transport_keys = [&](FrameInput& in) {
    ran.push_back("transport");
    return in.consume_key(KeyPattern::Plain, Key::Space);
  };
  // This matcher returns nothing, unlike the two before it: it is the last in turn, so no later
  // one depends on whether it matched.
  m.hit_edit_keys = [&](FrameInput& in) {
    ran.push_back("hit");
    in.consume_key(KeyPattern::Plain, Key::G);
  };
  h.tap(Key::Z, kCtrl).tap(Key::Space).frame([&](Ui& ui) {
    ui_input::consume_app_shortcuts(ui.ctx(), m);
    EXPECT_TRUE(ui.ctx().input().key_pressed(Key::Space));  // left for a later reader
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"command"}));
  ran.clear();
  h.tap(Key::G).frame([&](Ui& ui) { ui_input::consume_app_shortcuts(ui.ctx(), m); });
  EXPECT_EQ(ran, (std::vector<std::string>{"command", "transport", "hit"}));
}

TEST(UiInput, ScrollIsActiveOnlyBeyondOnePoint) {
  for (const float wanted : {1.0f, -1.0f, -1.5f, 1.01f}) {
    Harness h;
    h.wheel({0.0f, wanted > 0 ? 1.0f : -1.0f}).frame([&](Ui& ui) {
      FrameInput& in = ui.ctx().input();
      ASSERT_GT(std::abs(in.smooth_scroll_delta().y), 1.5f);
      // Taking off everything but the wanted amount leaves exactly the value under test. This
      // needs a first smoothed delta larger than 1.5 in the same direction, which the assertion
      // above ensures for the values in the list. The limit itself, 1 or -1, does not count as
      // active.
      in.consume_smooth_scroll({0.0f, in.smooth_scroll_delta().y - wanted});
      EXPECT_EQ(ui_input::scroll_y_active(ui.ctx()), std::abs(wanted) > 1.0f) << wanted;
      EXPECT_FALSE(ui_input::scroll_x_active(ui.ctx()));
    });
  }
}

TEST(UiInput, SmoothedScrollSpreadsAWheelStepOverFrames) {
  Harness h;
  float total = 0.0f;
  int frames = 0;
  auto ui = [&](Ui& ui) {
    total += ui.ctx().input().smooth_scroll_delta().y;
    ++frames;
  };
  h.wheel({0.0f, 1.0f}).frame(ui);
  // The first frame delivers only part of the step; the sum over the following 30 frames must come
  // to one full line, with nothing lost or added by the smoothing.
  EXPECT_LT(total, kLinePoints);
  h.frames(30, ui);
  EXPECT_FLOAT_EQ(total, kLinePoints);
  float zoom = 1.0f;
  h.wheel({0.0f, 1.0f}, kCtrl).frame([&](Ui& ui) {
    zoom = ui_input::zoom_delta(ui.ctx());
    EXPECT_EQ(ui.ctx().input().raw_scroll_delta(), Vec2{});
  });
  EXPECT_GT(zoom, 1.0f);
}

TEST(UiInput, PressOriginStaysWhereTheDragBegan) {
  Harness h;
  std::optional<Vec2> origin;
  auto ui = [&](Ui& ui) { origin = ui_input::press_origin(ui.ctx()); };
  h.move_to({100, 100}).press({100, 100}).frame(ui);
  EXPECT_EQ(origin, (Vec2{100, 100}));
  h.move_to({140, 120}).frame([&](Ui& ui) {
    EXPECT_TRUE(ui.ctx().input().is_decidedly_dragging());
    origin = ui_input::press_origin(ui.ctx());
  });
  EXPECT_EQ(origin, (Vec2{100, 100}));
  h.release({140, 120}).frame(ui);
  EXPECT_FALSE(origin);
}

TEST(UiInput, PointerPositionsAcrossLeavingTheWindow) {
  Harness h;
  h.move_to({10, 20}).frame([](Ui&) {});
  h.pointer_gone().frame([](Ui& ui) {
    EXPECT_FALSE(ui.ctx().input().latest_pos());
    EXPECT_EQ(ui.ctx().input().interact_pos(), (Vec2{10, 20}));
  });
  // The last known position outlives the pointer by one frame, so a release in the frame where it
  // leaves can still be placed.
  h.frame([](Ui& ui) { EXPECT_FALSE(ui.ctx().input().interact_pos()); });
}

TEST(UiInput, PointerActivityAndStillness) {
  Harness h;
  h.frame([](Ui& ui) {
    EXPECT_TRUE(ui_input::has_pointer_activity(ui.ctx()));
    EXPECT_TRUE(ui_input::pointer_still(ui.ctx()));
  });
  h.move_to({5, 5}).frame([](Ui&) {});
  h.move_to({6, 5}).frame([](Ui& ui) {
    EXPECT_TRUE(ui_input::has_pointer_activity(ui.ctx()));
    EXPECT_TRUE(ui_input::pointer_moved(ui.ctx()));
  });
  // The pointer moves here too, but a key press in the same frame takes precedence and the frame
  // does not count as pointer activity.
  h.move_to({7, 5}).tap(Key::A).frame([](Ui& ui) { EXPECT_FALSE(ui_input::has_pointer_activity(ui.ctx())); });
}

TEST(UiInput, PressAndReleasePositionsAndCancel) {
  Harness h;
  // Positions and flags are kept apart: the release position remains (3, 3) although the released
  // flag is false, because the second press came later and still holds the button down.
  h.move_to({1, 1}).press({1, 1}).release({3, 3}).press({8, 8}).frame([](Ui& ui) {
    const auto p = ui_input::press_release_positions(ui.ctx());
    EXPECT_TRUE(p.pressed);
    EXPECT_EQ(p.press_pos, (Vec2{8, 8}));
    EXPECT_FALSE(p.released);  // the last primary event was a press
    EXPECT_EQ(p.release_pos, (Vec2{3, 3}));
    EXPECT_TRUE(p.down);
    EXPECT_FALSE(p.cancel);
  });
  h.tap(Key::Escape).frame([](Ui& ui) { EXPECT_TRUE(ui_input::press_release_positions(ui.ctx()).cancel); });
  h.event(Event::window_focused(false)).frame([](Ui& ui) {
    EXPECT_TRUE(ui_input::press_release_positions(ui.ctx()).cancel);
  });
}

TEST(UiInput, ImeScanAndTextFieldInputs) {
  Harness h;
  // Composing starts as true so that a scan without events can be seen to leave it alone; a false
  // start would look the same as a reset. Within one frame the last event decides, so a commit
  // after a preedit ends the composition.
  bool composing = true, seen = false;
  h.frame([&](Ui& ui) { ui_input::scan_ime_events(ui.ctx(), composing, seen); });
  EXPECT_TRUE(composing);  // no event: left as passed
  EXPECT_FALSE(seen);
  h.event(Event::ime_preedit("ni")).frame([&](Ui& ui) { ui_input::scan_ime_events(ui.ctx(), composing, seen); });
  EXPECT_TRUE(composing && seen);
  h.event(Event::ime_preedit("ni")).event(Event::ime_commit("你")).frame([&](Ui& ui) {
    ui_input::scan_ime_events(ui.ctx(), composing, seen);
    EXPECT_FALSE(ui_input::press_or_tab(ui.ctx()));
  });
  EXPECT_FALSE(composing);
  h.tap(Key::Tab).frame([&](Ui& ui) { EXPECT_TRUE(ui_input::press_or_tab(ui.ctx())); });
}

TEST(UiViewport, UnreportedFlagsReadAsFocusedAndNotMaximized) {
  Harness h;
  h.frame([](Ui& ui) {
    EXPECT_TRUE(ui_viewport::focused(ui.ctx()));
    EXPECT_FALSE(ui_viewport::maximized(ui.ctx()));
    EXPECT_FALSE(ui_viewport::close_requested(ui.ctx()));
  });
  ViewportInfo info;
  info.close_requested = true;
  info.maximized = true;
  info.focused = false;
  h.viewport(info).frame([](Ui& ui) {
    EXPECT_TRUE(ui_viewport::close_requested(ui.ctx()));
    EXPECT_FALSE(ui_viewport::focused(ui.ctx()));
    EXPECT_TRUE(ui_viewport::window_state(ui.ctx()).maximized);
  });
}

TEST(ModalLayers, FalseInTheFirstFrameThenTrueForTheUpperOnly) {
  Harness h;
  const LayerId lower{Order::Foreground, WidgetId::from_string("settings")};
  const LayerId upper{Order::Foreground, WidgetId::from_string("confirm")};
  std::vector<std::pair<bool, bool>> seen;
  auto ui = [&](Ui& ui, bool both) {
    Context& ctx = ui.ctx();
    ctx.layer_painter(lower);
    // The answer reflects the topmost layer of the previous frame. The lower layer gets false in
    // frame one, when nothing was registered before, and true in frame two. The upper one, added
    // in frame two, waits until frame three for its true, and the lower one then turns false.
    const bool a = ui_state::register_modal_layer(ctx, lower);
    bool b = false;
    if (both) {
      ctx.layer_painter(upper);
      b = ui_state::register_modal_layer(ctx, upper);
    }
    seen.emplace_back(a, b);
  };
  h.frame([&](Ui& u) { ui(u, false); });
  h.frame([&](Ui& u) { ui(u, true); });
  h.frame([&](Ui& u) { ui(u, true); });
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {false, true}}));
}
