#pragma once
// What the window layer (or a test script) hands the kit for one frame.
#include <optional>
#include <string>
#include <vector>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/ui/keys.hpp"

namespace wenlo_kit {

struct Event {
  enum class Kind : std::uint8_t {
    Key,            // key, pressed, repeat, modifiers
    Text,           // committed text
    PointerMoved,   // pos
    RawMouseMoved,  // delta
    PointerButton,  // pos, button, pressed, modifiers
    PointerGone,    // the pointer left the window
    MouseWheel,     // delta in lines (wheel steps), modifiers
    Zoom,           // factor (a pinch; the window layer here never reports one)
    ImePreedit,     // text being composed
    ImeCommit,      // text
    ImeEnabled,
    ImeDisabled,
    WindowFocused,  // focused
  };
  Kind kind = Kind::Key;
  Key key = Key::Escape;
  bool pressed = false;
  bool repeat = false;
  Modifiers modifiers;
  PointerButton button = PointerButton::Primary;
  Vec2 pos;
  Vec2 delta;
  float factor = 1.0f;
  std::string text;
  bool focused = false;

  static Event key_event(Key k, bool pressed, Modifiers m = {}, bool repeat = false);
  static Event text_event(std::string text);
  static Event pointer_moved(Vec2 pos);
  static Event pointer_button(Vec2 pos, PointerButton b, bool pressed, Modifiers m = {});
  static Event pointer_gone();
  static Event wheel(Vec2 lines, Modifiers m = {});
  static Event ime_preedit(std::string text);
  static Event ime_commit(std::string text);
  static Event window_focused(bool focused);
};

// The window's own state as its window system reports it; optional values may be unknown.
struct ViewportInfo {
  bool close_requested = false;
  std::optional<bool> focused;
  std::optional<bool> maximized;
  std::optional<bool> fullscreen;
  std::optional<bool> minimized;
};

struct RawInput {
  Rect screen_rect = Rect::from_min_size({}, {1280.0f, 800.0f});
  float pixels_per_point = 1.0f;
  double time = 0.0;  // seconds since start
  std::vector<Event> events;
  Modifiers modifiers;  // held now
  std::vector<std::string> dropped_files;
  std::vector<std::string> hovered_files;
  ViewportInfo viewport;
};

}  // namespace wenlo_kit
