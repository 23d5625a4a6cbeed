/*
 * Read-only queries on the window state held in the current input, with a fixed answer for each
 * optional flag that was not reported.
 */
#include "wenlo_kit/ui/viewport.hpp"

namespace wenlo_kit::ui_viewport {

bool close_requested(Context& ctx) { return ctx.input().viewport().close_requested; }
// Unreported focus counts as focused, while unreported maximized and fullscreen count as false.
bool focused(Context& ctx) { return ctx.input().viewport().focused.value_or(true); }
bool maximized(Context& ctx) { return ctx.input().viewport().maximized.value_or(false); }

WindowState window_state(Context& ctx) {
  const ViewportInfo& v = ctx.input().viewport();
  return WindowState{v.maximized.value_or(false), v.fullscreen.value_or(false)};
}

WindowControlState window_control_state(Context& ctx) {
  const ViewportInfo& v = ctx.input().viewport();
  // The pointer position and the primary press come from the input itself, the two flags from its
  // viewport info.
  return WindowControlState{ctx.input().latest_pos(), v.maximized.value_or(false), v.fullscreen.value_or(false),
                            ctx.input().pressed_this_frame(PointerButton::Primary)};
}

}  // namespace wenlo_kit::ui_viewport
