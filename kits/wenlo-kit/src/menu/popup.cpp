/*
 * Opens, closes and dismisses popups that are not menus, using the menu host's single open slot.
 * The code that draws a popup calls after_show afterwards with its rect.
 */
#include "wenlo_kit/menu/popup.hpp"

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/menu/menu_host.hpp"

namespace wenlo_kit::popup {

namespace {

WidgetId rect_key(WidgetId popup) { return popup.child("wenlo-popup-rect"); }

}  // namespace

// The menus' host keeps the open flag, so that a select and a menu are never open together.
bool is_open(Context& ctx, WidgetId popup) { return menu::host(ctx).is_open(popup); }

void open(Context& ctx, WidgetId popup) { menu::host(ctx).open(popup); }

void close(Context& ctx, WidgetId popup) { menu::host(ctx).close(popup); }

void toggle(Context& ctx, WidgetId popup) {
  if (is_open(ctx, popup)) {
    close(ctx, popup);
  } else {
    open(ctx, popup);
  }
}

bool any_open(Context& ctx) {
  if (menu::host(ctx).any_open()) return true;
  const ImGuiContext* g = ctx.imgui();
  // Popups opened directly through Dear ImGui are unknown to the host, so its own stack is checked
  // too.
  return g != nullptr && g->OpenPopupStack.Size > 0;
}

std::optional<Rect> last_rect(const Context& ctx, WidgetId popup) { return ctx.memory().get<Rect>(rect_key(popup)); }

namespace detail {

void after_show(Context& ctx, WidgetId popup, const Rect& widget, const Rect& area) {
  // Stored before any early return, so last_rect still answers after the popup closes.
  ctx.memory().put(rect_key(popup), area);
  if (ui_input::consume_escape(ctx)) {
    close(ctx, popup);
    return;
  }
  const auto press = ui_input::primary_press_state(ctx);
  // A press on the widget is left to the widget itself; closing here would let its click toggle
  // the popup open again.
  if (press.pressed && press.interact_pos && !area.contains(*press.interact_pos) && !widget.contains(*press.interact_pos)) {
    close(ctx, popup);
  }
}

}  // namespace detail
}  // namespace wenlo_kit::popup
