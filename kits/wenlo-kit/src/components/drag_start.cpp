/*
 * Recognises a drag from where the pointer was pressed and released. A press on the widget arms
 * the state, and the release disarms it and returns both positions if they lie far enough apart.
 * The caller must keep the state between frames.
 */
#include "wenlo_kit/components/drag_start.hpp"

#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/ui/ui_ctx.hpp"

namespace wenlo_kit::pointer {

std::optional<std::pair<Vec2, Vec2>> drag_start(Ui& ui, const Response& response, DragStartState& state) {
  Context& ctx = ui.ctx();
  // Only the first pass acts, so a repeated pass cannot handle the same press or release twice.
  if (ctx.passes().pass_index() != 0) return std::nullopt;
  const ui_input::PressReleasePositions in = ui_input::press_release_positions(ctx);
  if (in.cancel || !response.enabled) {
    state.armed = 0;
    return std::nullopt;
  }
  if (in.pressed) {
    const auto top = ctx.layers().layer_at(in.press_pos);
    const bool on_widget = response.is_pointer_button_down_on() || (top && *top == response.layer);
    state.armed = response.rect.contains(in.press_pos) && on_widget ? 1 : 0;
    state.press = in.press_pos;
  }
  // Handled after the press, so a press and release arriving together still count.
  if (in.released) {
    const bool armed = state.armed != 0;
    state.armed = 0;
    const Vec2 d = in.release_pos - state.press;
    if (armed && !response.drag_stopped() && d.length() > ui_ctx::max_click_distance()) {
      return std::pair{state.press, in.release_pos};
    }
    return std::nullopt;
  }
  if (!in.down) state.armed = 0;
  return std::nullopt;
}

}  // namespace wenlo_kit::pointer
