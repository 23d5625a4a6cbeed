/*
 * Answers per-frame input questions from the Context's FrameInput and keeps no state of its own.
 * Some helpers consume a key, so the first caller gets it and later ones no longer see it; others
 * only look and leave the events for the rest. The order in which widgets call the consuming
 * helpers therefore decides who reacts. Moving within a row of segments follows the same consuming
 * style.
 */
#include "wenlo_kit/input/ui_input.hpp"

#include <algorithm>
#include <cmath>

namespace wenlo_kit::ui_input {

bool escape_pressed(Context& ctx) { return ctx.input().key_pressed(Key::Escape); }
bool consume_escape(Context& ctx) { return ctx.input().consume_key(KeyPattern::Plain, Key::Escape); }
bool consume_enter(Context& ctx) { return ctx.input().consume_key(KeyPattern::Plain, Key::Enter); }
bool consume_command_s(Context& ctx) { return ctx.input().consume_key(KeyPattern::Command, Key::S); }
bool consume_key(Context& ctx, Key key) { return ctx.input().consume_key(KeyPattern::Plain, key); }

// Both calls run whatever the first one returns, so neither Space nor Enter is left for a later
// widget.
void consume_activate(Context& ctx) {
  ctx.input().consume_key(KeyPattern::Plain, Key::Space);
  ctx.input().consume_key(KeyPattern::Plain, Key::Enter);
}

// Down is positive. If both arrows are pending, Down wins and Up stays unconsumed.
std::optional<int> consume_vertical_arrow(Context& ctx) {
  if (ctx.input().consume_key(KeyPattern::Plain, Key::ArrowDown)) return 1;
  if (ctx.input().consume_key(KeyPattern::Plain, Key::ArrowUp)) return -1;
  return std::nullopt;
}

std::optional<float> arrow_key_step(Context& ctx) {
  FrameInput& in = ctx.input();
  const Modifiers m = in.modifiers();
  // Leaves before consuming, so shortcuts built on these modifiers still find their keys.
  if (m.alt || m.ctrl || m.command || m.mac_cmd) return std::nullopt;
  // Shift makes arrow steps five times finer, 0.002 instead of 0.01; the page, Home and End
  // amounts stay the same.
  const float step = m.shift ? 0.002f : 0.01f;
  const KeyPattern pattern = m.shift ? KeyPattern::Shift : KeyPattern::Plain;
  struct Choice {
    Key key;
    float delta;
  };
  const Choice choices[] = {{Key::ArrowUp, step},    {Key::ArrowRight, step}, {Key::ArrowDown, -step},
                            {Key::ArrowLeft, -step}, {Key::PageUp, 0.05f},    {Key::PageDown, -0.05f},
                            {Key::Home, -10.0f},     {Key::End, 10.0f}};
  // Takes one key per call, in table order. Home and End give a delta of 10 down or up, not a
  // position.
  for (const auto& c : choices) {
    if (in.consume_key(pattern, c.key)) return c.delta;
  }
  return std::nullopt;
}

// A matcher that returns true ends the chain, so the order is the priority. Unset matchers are
// skipped.
void consume_app_shortcuts(Context& ctx, const ShortcutMatchers& matchers) {
  FrameInput& in = ctx.input();
  if (matchers.command_keys && matchers.command_keys(in)) return;
  if (matchers.transport_keys && matchers.transport_keys(in)) return;
  if (matchers.hit_edit_keys) matchers.hit_edit_keys(in);
}

bool press_or_tab(Context& ctx) {
  const auto& events = ctx.input().events();
  return std::any_of(events.begin(), events.end(), [](const Event& e) {
    return (e.kind == Event::Kind::PointerButton && e.pressed) ||
           (e.kind == Event::Kind::Key && e.pressed && e.key == Key::Tab);
  });
}

// The last IME event decides composing: a non-empty preedit followed by a commit ends as false.
// Without IME events both references keep the caller's values, and seen is only ever raised, so
// the caller must initialise them.
void scan_ime_events(Context& ctx, bool& composing, bool& seen) {
  for (const Event& e : ctx.input().events()) {
    switch (e.kind) {
      case Event::Kind::ImePreedit:
      case Event::Kind::ImeCommit:
      case Event::Kind::ImeEnabled:
      case Event::Kind::ImeDisabled:
        seen = true;
        composing = e.kind == Event::Kind::ImePreedit && !e.text.empty();
        break;
      default:
        break;
    }
  }
}

Modifiers modifiers(Context& ctx) { return ctx.input().modifiers(); }

std::optional<Vec2> press_origin(Context& ctx) { return ctx.input().press_origin(); }

bool pointer_still(Context& ctx) { return ctx.input().pointer_delta() == Vec2{}; }
bool pointer_moved(Context& ctx) { return !pointer_still(ctx); }

bool has_pointer_activity(Context& ctx) {
  const auto& events = ctx.input().events();
  return std::all_of(events.begin(), events.end(), [](const Event& e) {
    return e.kind == Event::Kind::PointerMoved || e.kind == Event::Kind::RawMouseMoved ||
           e.kind == Event::Kind::PointerGone;
  });
}

bool primary_clicked(Context& ctx) { return ctx.input().clicked(PointerButton::Primary); }

PrimaryPressState primary_press_state(Context& ctx) {
  const FrameInput& in = ctx.input();
  return PrimaryPressState{in.pressed_this_frame(PointerButton::Primary), in.released_this_frame(PointerButton::Primary),
                           in.interact_pos()};
}

PressReleasePositions press_release_positions(Context& ctx) {
  const FrameInput& in = ctx.input();
  PressReleasePositions out;
  for (const PointerEvent& e : in.pointer_events()) {
    if (e.button != PointerButton::Primary) continue;
    if (e.kind == PointerEvent::Kind::Pressed) {
      out.pressed = true;
      out.press_pos = e.pos;
      // A later press starts a new gesture: release then press ends with released false, while
      // press then release leaves both true. release_pos keeps the earlier position, so read it
      // only when released is set.
      out.released = false;
    } else {
      out.released = true;
      out.release_pos = e.pos;
    }
  }
  out.down = in.button_down(PointerButton::Primary);
  // Escape is only looked at, so other code can still consume it.
  out.cancel = in.key_pressed(Key::Escape) || !in.window_focused();
  return out;
}

bool scroll_y_active(Context& ctx) { return std::abs(ctx.input().smooth_scroll_delta().y) > 1.0f; }
bool scroll_x_active(Context& ctx) { return std::abs(ctx.input().smooth_scroll_delta().x) > 1.0f; }
float zoom_delta(Context& ctx) { return ctx.input().zoom_delta(); }
std::vector<std::string> dropped_files(Context& ctx) { return ctx.input().dropped_files(); }
bool no_hovered_files(Context& ctx) { return ctx.input().hovered_files().empty(); }

}  // namespace wenlo_kit::ui_input

namespace wenlo_kit::segmented {

std::optional<std::size_t> arrow_navigation(Context& ctx, std::size_t i, std::size_t n) {
  if (n == 0) return std::nullopt;
  FrameInput& in = ctx.input();
  if (in.consume_key(KeyPattern::Plain, Key::ArrowRight)) return (i + 1) % n;
  // Reducing i and adding n before the subtraction keeps the unsigned value from wrapping: i = 0
  // with n = 4 gives 3.
  if (in.consume_key(KeyPattern::Plain, Key::ArrowLeft)) return (i % n + n - 1) % n;
  if (in.consume_key(KeyPattern::Plain, Key::Home)) return 0;
  if (in.consume_key(KeyPattern::Plain, Key::End)) return n - 1;
  return std::nullopt;
}

}  // namespace wenlo_kit::segmented
