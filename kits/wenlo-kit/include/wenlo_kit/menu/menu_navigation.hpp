#pragma once
// Driving kit menus from the keyboard: the keyboard lists of menus, moving focus between rows,
// opening menus with a row focused, closing them back to their button, and stepping across
// the menus of a bar. Every menu body runs inside `keyboard_body`.
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "wenlo_kit/memory/menu_state.hpp"
#include "wenlo_kit/ui/keys.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// The ids a menu body receives: its button, its popup, the menu the button lies in (submenus
// only) and the bar of the chain (none without one).
struct MenuIds {
  WidgetId button;
  WidgetId popup;
  WidgetId parent;
  WidgetId bar;
  constexpr bool operator==(const MenuIds&) const = default;
};

namespace menu {

inline constexpr std::uint8_t kNavigateFirst = 0;
inline constexpr std::uint8_t kNavigateLast = 1;
inline constexpr std::uint8_t kNavigateStep = 2;

// Over the enabled entries only: first, last, or the one after (before) current with wrap-around
// (the first, or the last going backward, when current is not among them).
std::optional<WidgetId> pick_navigation_target(std::span<const MenuEntry> entries, std::optional<WidgetId> current,
                                               std::uint8_t mode, bool backward);
void focus_item(Context& ctx, WidgetId id);
// One press of key without ctrl or command, removed from the frame's input.
bool consume_key(Context& ctx, Key key);
// A row or submenu entry joins the keyboard list of the menu it is drawn in.
void register_navigation_item(Ui& ui, const Response& response);
void set_open_submenu(Ui& ui, std::optional<WidgetId> id);

// Arrow keys on a focused menu button: sets request and yields the entry to focus.
std::uint8_t keyboard_open_request(Ui& ui, const Response& response, bool in_menu, bool& request);
void open_with_focus(Ui& ui, const Response& response, bool in_menu, WidgetId popup, bool request);
void navigation_state(Context& ctx, WidgetId popup, std::uint8_t mode);
// Keeps a keyboard-driven submenu open while the pointer rests elsewhere.
void navigation_load(Ui& ui, WidgetId popup, bool keyboard_click, bool was_open);

void close_and_refocus(Ui& ui, const MenuIds& ids);
void bar_navigation_update(Ui& ui, const MenuIds& ids, bool backward);

// What the body's set-up hands to its key handling.
struct BodyPass {
  float aligned = 232.0f;
  std::uint8_t pending = kInitialFocusNone;
};
BodyPass keyboard_body_begin(Ui& ui, const MenuIds& ids);
void keyboard_body_end(Ui& ui, const MenuIds& ids, const BodyPass& pass);

// Resets the menu's record, draws the entries, then aligns row widths and handles the keys.
template <class F>
auto keyboard_body(Ui& ui, const MenuIds& ids, F&& entries) {
  const BodyPass pass = keyboard_body_begin(ui, ids);
  if constexpr (std::is_void_v<std::invoke_result_t<F, Ui&>>) {
    entries(ui);
    keyboard_body_end(ui, ids, pass);
  } else {
    auto r = entries(ui);
    keyboard_body_end(ui, ids, pass);
    return r;
  }
}

}  // namespace menu
}  // namespace wenlo_kit
