#pragma once
// The window's own flags, as the window system reported them this frame.
#include <optional>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit::ui_viewport {

bool close_requested(Context& ctx);
bool focused(Context& ctx);    // unreported: focused
bool maximized(Context& ctx);  // unreported: not maximized

struct WindowState {
  bool maximized = false;
  bool fullscreen = false;
};
WindowState window_state(Context& ctx);

struct WindowControlState {
  std::optional<Vec2> pointer;  // the latest pointer position
  bool maximized = false;
  bool fullscreen = false;
  bool primary_pressed = false;
};
WindowControlState window_control_state(Context& ctx);

}  // namespace wenlo_kit::ui_viewport
