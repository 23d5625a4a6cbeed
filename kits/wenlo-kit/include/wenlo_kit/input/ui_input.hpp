#pragma once
// Named questions about the frame's input, and the operations that consume key presses so that
// no later reader in the same frame sees them.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/frame_input.hpp"

namespace wenlo_kit::ui_input {

bool escape_pressed(Context& ctx);     // any modifiers; nothing consumed
bool consume_escape(Context& ctx);     // plain Escape
bool consume_enter(Context& ctx);      // plain Enter
bool consume_command_s(Context& ctx);  // S with command (Ctrl+Shift+S and Ctrl+Alt+S too)
bool consume_key(Context& ctx, Key key);  // plain presses of key
void consume_activate(Context& ctx);   // plain Space, then plain Enter
// Plain ArrowDown: +1; else plain ArrowUp: -1; else nothing.
std::optional<int> consume_vertical_arrow(Context& ctx);
// A slider's key step on a 0..1 value: arrows 0.01 (0.002 with Shift), pages 0.05, Home -10,
// End +10; nothing (and nothing consumed) while Alt, Ctrl or Command is held.
std::optional<float> arrow_key_step(Context& ctx);

// The application's three shortcut matchers, run in turn on the input itself; each consumes
// what it handles.
struct ShortcutMatchers {
  std::function<bool(FrameInput&)> command_keys;
  std::function<bool(FrameInput&)> transport_keys;
  std::function<void(FrameInput&)> hit_edit_keys;
};
void consume_app_shortcuts(Context& ctx, const ShortcutMatchers& matchers);

bool press_or_tab(Context& ctx);
// For each input-method event of the frame: seen = true, composing = a pre-edit with text.
void scan_ime_events(Context& ctx, bool& composing, bool& seen);
Modifiers modifiers(Context& ctx);

std::optional<Vec2> press_origin(Context& ctx);
bool pointer_still(Context& ctx);
bool pointer_moved(Context& ctx);
// Only pointer movement (or the pointer leaving) this frame, or no events at all.
bool has_pointer_activity(Context& ctx);
bool primary_clicked(Context& ctx);

struct PrimaryPressState {
  bool pressed = false;
  bool released = false;
  std::optional<Vec2> interact_pos;
};
PrimaryPressState primary_press_state(Context& ctx);

struct PressReleasePositions {
  bool pressed = false;
  Vec2 press_pos;
  bool released = false;  // the last primary event was a release
  Vec2 release_pos;
  bool down = false;
  bool cancel = false;  // Escape this frame, or the window lost input focus
};
PressReleasePositions press_release_positions(Context& ctx);

// The smoothed scroll delta of this frame is larger than 1 point.
bool scroll_y_active(Context& ctx);
bool scroll_x_active(Context& ctx);
// This frame's zoom factor (Ctrl+wheel here; no pinch); 1 means none.
float zoom_delta(Context& ctx);
std::vector<std::string> dropped_files(Context& ctx);
bool no_hovered_files(Context& ctx);

}  // namespace wenlo_kit::ui_input

namespace wenlo_kit::segmented {
// ArrowRight: next (wrapping), ArrowLeft: previous, Home: first, End: last. Without options
// there is nothing to move to: nothing is returned and nothing consumed.
std::optional<std::size_t> arrow_navigation(Context& ctx, std::size_t current, std::size_t count);
}  // namespace wenlo_kit::segmented
