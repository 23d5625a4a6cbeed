#pragma once
// The menus' navigation records in toolkit memory and their accessors: one record per menu
// popup L (under L / "wenlo-menu-navigation") and one per menu bar B (under
// B / "wenlo-menu-bar-navigation", with the last complete pass's title list under / "complete").
#include <cstdint>
#include <optional>
#include <vector>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit {

struct MenuEntry {
  WidgetId id;
  bool enabled = true;
  constexpr bool operator==(const MenuEntry&) const = default;
};

inline constexpr std::uint8_t kInitialFocusFirst = 0;
inline constexpr std::uint8_t kInitialFocusLast = 1;
inline constexpr std::uint8_t kInitialFocusNone = 2;

struct MenuNavigationState {
  std::vector<MenuEntry> items;
  std::uint64_t pass = 0;
  WidgetId bar;
  float measured_width = 0.0f;
  float row_width = 0.0f;
  bool keyboard = false;
  bool dismissed = false;
  std::uint8_t initial_focus = kInitialFocusNone;
  bool operator==(const MenuNavigationState&) const = default;
};

inline constexpr std::uint8_t kHoverSwitchDeferred = 0;
inline constexpr std::uint8_t kHoverSwitched = 1;
inline constexpr std::uint8_t kHoverSwitchNone = 2;

struct MenuBarNavigationState {
  std::vector<MenuEntry> titles;
  WidgetId hover_target;
  std::uint8_t hover_switch = kHoverSwitchNone;
  std::uint64_t pass = 0;
  WidgetId open_target;
  WidgetId refocus_menu;
  WidgetId refocus_id;
  std::optional<Vec2> last_pointer;
  bool operator==(const MenuBarNavigationState&) const = default;
};

namespace menu {
WidgetId navigation_id(WidgetId popup);
WidgetId bar_navigation_id(WidgetId bar);
}  // namespace menu

}  // namespace wenlo_kit

namespace wenlo_kit::ui_state {

// Menu records, by popup id L.
MenuNavigationState menu_nav_get(Context& ctx, WidgetId popup);
inline MenuNavigationState menu_nav_get_for_popup(Context& ctx, WidgetId popup) { return menu_nav_get(ctx, popup); }
inline MenuNavigationState menu_nav_get_kit(Context& ctx, WidgetId popup) { return menu_nav_get(ctx, popup); }
// By the record's own id (L / "wenlo-menu-navigation").
MenuNavigationState menu_nav_get_by_id(Context& ctx, WidgetId navigation_id);
void menu_nav_set(Context& ctx, WidgetId popup, MenuNavigationState state);
void menu_nav_set_flag(Context& ctx, WidgetId popup, std::uint8_t initial_focus);
void menu_nav_update_bar_a(Context& ctx, WidgetId popup);               // keyboard on
void menu_nav_update_bar_b(Context& ctx, WidgetId popup, float width);  // row width
void menu_nav_update_kit_a(Context& ctx, WidgetId popup, std::uint8_t initial_focus);
void menu_nav_dismiss(Context& ctx, WidgetId popup);
// These two change only a record that was reset in the current pass.
void menu_nav_update_kit_b(Context& ctx, WidgetId popup, WidgetId item, bool enabled);
void menu_nav_update_item(Context& ctx, WidgetId popup, float width);

std::optional<WidgetId> menu_root_heading_get(Context& ctx, WidgetId popup);
inline std::optional<WidgetId> menu_root_heading_get_kit(Context& ctx, WidgetId popup) {
  return menu_root_heading_get(ctx, popup);
}
void menu_root_heading_set(Context& ctx, WidgetId popup, WidgetId heading);

// Bar records, by bar scope id B.
MenuBarNavigationState menu_bar_nav_get(Context& ctx, WidgetId bar);
void menu_bar_nav_set(Context& ctx, WidgetId bar, MenuBarNavigationState state);
void menu_bar_register(Context& ctx, WidgetId bar, WidgetId title, bool enabled);
// For a bar title whose menu was asked to open: clears the request and returns true.
bool menu_bar_take_open_request(Context& ctx, WidgetId bar, WidgetId title, bool is_bar_title);
WidgetId menu_bar_hovered(Context& ctx, WidgetId bar);
void menu_bar_set_open_target(Context& ctx, WidgetId bar, WidgetId title);
void menu_bar_set_focus_targets(Context& ctx, WidgetId bar, WidgetId refocus_menu, WidgetId refocus_id);
std::optional<std::vector<MenuEntry>> complete_list_get(Context& ctx, WidgetId bar);
void complete_list_store(Context& ctx, WidgetId bar, const std::vector<MenuEntry>& titles);
// Moves the titles into the "complete" list and sets the bar record's hover switch to none.
void complete_list_put(Context& ctx, WidgetId bar, std::vector<MenuEntry> titles);

}  // namespace wenlo_kit::ui_state
