/*
 * Tracks the open popup in a single memory slot, so opening one replaces another without a close
 * call. A shown popup's area is remembered under its own key, and detail::after_show() decides
 * afterwards whether Escape or a press outside closes it.
 */
#include "wenlo_kit/ui/popup.hpp"

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/input/ui_input.hpp"

namespace wenlo_kit::popup {

namespace {

WidgetId open_key() { return WidgetId::from_string("wenlo-popup-open"); }
WidgetId rect_key(WidgetId popup) { return popup.child("wenlo-popup-rect"); }

}  // namespace

bool is_open(const Context& ctx, WidgetId popup) {
  return ctx.memory().get<WidgetId>(open_key()) == std::optional<WidgetId>(popup);
}

void open(Context& ctx, WidgetId popup) { ctx.memory().put(open_key(), popup); }

void close(Context& ctx, WidgetId popup) {
  // Without this check, closing a popup late would shut another that has since taken the slot.
  if (is_open(ctx, popup)) ctx.memory().remove<WidgetId>(open_key());
}

void toggle(Context& ctx, WidgetId popup) {
  if (is_open(ctx, popup)) {
    close(ctx, popup);
  } else {
    open(ctx, popup);
  }
}

bool any_open(const Context& ctx) {
  if (ctx.memory().get<WidgetId>(open_key())) return true;
  const ImGuiContext* g = ctx.imgui();
  return g != nullptr && g->OpenPopupStack.Size > 0;
}

std::optional<Rect> last_rect(const Context& ctx, WidgetId popup) { return ctx.memory().get<Rect>(rect_key(popup)); }

namespace detail {

void after_show(Context& ctx, WidgetId popup, const Rect& widget, const Rect& area) {
  ctx.memory().put(rect_key(popup), area);
  if (ui_input::consume_escape(ctx)) {
    close(ctx, popup);
    return;
  }
  const auto press = ui_input::primary_press_state(ctx);
  // A press on the owning widget is left to that widget: closing here first would make its
  // toggle() open the popup again.
  if (press.pressed && press.interact_pos && !area.contains(*press.interact_pos) && !widget.contains(*press.interact_pos)) {
    close(ctx, popup);
  }
}

}  // namespace detail
}  // namespace wenlo_kit::popup
