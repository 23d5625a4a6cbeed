/*
 * Reads and writes the navigation state of popup menus and menu bars, stored in the Context's
 * memory under ids derived from the popup or bar. General updates start from a default state when
 * there is none, while item reports go only into a state stamped with the current pass. A menu
 * must therefore store its state with the pass number through menu_nav_set before its items
 * report. For bars, titles gather in the navigation state during a pass, and a separate complete
 * list stays readable while that one is refilled.
 */
#include "wenlo_kit/memory/menu_state.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wenlo_kit {

namespace menu {
WidgetId navigation_id(WidgetId popup) { return popup.child("wenlo-menu-navigation"); }
WidgetId bar_navigation_id(WidgetId bar) { return bar.child("wenlo-menu-bar-navigation"); }
}  // namespace menu

namespace {
WidgetId complete_id(WidgetId bar) { return menu::bar_navigation_id(bar).child("complete"); }
WidgetId root_heading_id(WidgetId popup) { return menu::navigation_id(popup).child("root-heading"); }

template <class F>
void update_nav(Context& ctx, WidgetId popup, F&& change) {
  ctx.memory().update<MenuNavigationState>(menu::navigation_id(popup), MenuNavigationState{}, std::forward<F>(change));
}
// Drops the change when the state is absent or stamped with another pass, so an item cannot add
// itself to a stale list.
template <class F>
void update_nav_this_pass(Context& ctx, WidgetId popup, F&& change) {
  const std::uint64_t pass = ctx.passes().cumulative_pass_nr();
  ctx.memory().update_existing<MenuNavigationState>(
      menu::navigation_id(popup), [&](const MenuNavigationState& s) { return s.pass == pass; },
      std::forward<F>(change));
}
// Hands back what the change returns, which lets menu_bar_hovered read a field through it.
template <class F>
auto update_bar(Context& ctx, WidgetId bar, F&& change) {
  return ctx.memory().update<MenuBarNavigationState>(menu::bar_navigation_id(bar), MenuBarNavigationState{},
                                                     std::forward<F>(change));
}
}  // namespace

}  // namespace wenlo_kit

namespace wenlo_kit::ui_state {

MenuNavigationState menu_nav_get(Context& ctx, WidgetId popup) { return menu_nav_get_by_id(ctx, menu::navigation_id(popup)); }

// Expects the derived navigation id. A popup id passed here would look under a different key and
// normally yield the default state.
MenuNavigationState menu_nav_get_by_id(Context& ctx, WidgetId navigation_id) {
  return ctx.memory().get_or<MenuNavigationState>(navigation_id, MenuNavigationState{});
}

void menu_nav_set(Context& ctx, WidgetId popup, MenuNavigationState state) {
  ctx.memory().put<MenuNavigationState>(menu::navigation_id(popup), std::move(state));
}

void menu_nav_set_flag(Context& ctx, WidgetId popup, std::uint8_t initial_focus) {
  update_nav(ctx, popup, [&](MenuNavigationState& s) { s.initial_focus = initial_focus; });
}

void menu_nav_update_bar_a(Context& ctx, WidgetId popup) {
  update_nav(ctx, popup, [](MenuNavigationState& s) { s.keyboard = true; });
}

void menu_nav_update_bar_b(Context& ctx, WidgetId popup, float width) {
  update_nav(ctx, popup, [&](MenuNavigationState& s) { s.row_width = width; });
}

// Also lifts an earlier dismissal, which menu_nav_update_bar_a leaves in place.
void menu_nav_update_kit_a(Context& ctx, WidgetId popup, std::uint8_t initial_focus) {
  update_nav(ctx, popup, [&](MenuNavigationState& s) {
    s.keyboard = true;
    s.dismissed = false;
    s.initial_focus = initial_focus;
  });
}

void menu_nav_dismiss(Context& ctx, WidgetId popup) {
  update_nav(ctx, popup, [](MenuNavigationState& s) {
    s.keyboard = false;
    s.dismissed = true;
  });
}

void menu_nav_update_kit_b(Context& ctx, WidgetId popup, WidgetId item, bool enabled) {
  update_nav_this_pass(ctx, popup, [&](MenuNavigationState& s) {
    // An item that reports twice in a pass updates its entry in place, which keeps the order and
    // avoids a duplicate stop.
    auto it = std::find_if(s.items.begin(), s.items.end(), [&](const MenuEntry& e) { return e.id == item; });
    if (it != s.items.end()) {
      it->enabled = enabled;
    } else {
      s.items.push_back(MenuEntry{item, enabled});
    }
  });
}

void menu_nav_update_item(Context& ctx, WidgetId popup, float width) {
  update_nav_this_pass(ctx, popup, [&](MenuNavigationState& s) {
    // NaN means no width yet. std::max would keep it, so the first width replaces it instead;
    // reports of 80, 120 and 95 then leave 120.
    s.measured_width = std::isnan(s.measured_width) ? width : std::max(s.measured_width, width);
  });
}

std::optional<WidgetId> menu_root_heading_get(Context& ctx, WidgetId popup) {
  return ctx.memory().get<WidgetId>(root_heading_id(popup));
}

void menu_root_heading_set(Context& ctx, WidgetId popup, WidgetId heading) {
  ctx.memory().put<WidgetId>(root_heading_id(popup), heading);
}

MenuBarNavigationState menu_bar_nav_get(Context& ctx, WidgetId bar) {
  return ctx.memory().get_or<MenuBarNavigationState>(menu::bar_navigation_id(bar), MenuBarNavigationState{});
}

void menu_bar_nav_set(Context& ctx, WidgetId bar, MenuBarNavigationState state) {
  ctx.memory().put<MenuBarNavigationState>(menu::bar_navigation_id(bar), std::move(state));
}

// Appends without a duplicate check, so the list has to be emptied for each pass and each title
// should register once.
void menu_bar_register(Context& ctx, WidgetId bar, WidgetId title, bool enabled) {
  update_bar(ctx, bar, [&](MenuBarNavigationState& s) { s.titles.push_back(MenuEntry{title, enabled}); });
}

bool menu_bar_take_open_request(Context& ctx, WidgetId bar, WidgetId title, bool is_bar_title) {
  if (!is_bar_title) return false;
  // The matching title clears the target as it claims it, so one request opens one menu. Other
  // titles leave the request for its owner.
  return ctx.memory().update_existing<MenuBarNavigationState>(
      menu::bar_navigation_id(bar), [&](const MenuBarNavigationState& s) { return s.open_target == title; },
      [](MenuBarNavigationState& s) { s.open_target = WidgetId::none(); });
}

// Goes through update, so asking about an unknown bar also creates its default state.
WidgetId menu_bar_hovered(Context& ctx, WidgetId bar) {
  return update_bar(ctx, bar, [](MenuBarNavigationState& s) { return s.hover_target; });
}

void menu_bar_set_open_target(Context& ctx, WidgetId bar, WidgetId title) {
  update_bar(ctx, bar, [&](MenuBarNavigationState& s) { s.open_target = title; });
}

void menu_bar_set_focus_targets(Context& ctx, WidgetId bar, WidgetId refocus_menu, WidgetId refocus_id) {
  update_bar(ctx, bar, [&](MenuBarNavigationState& s) {
    s.refocus_menu = refocus_menu;
    s.refocus_id = refocus_id;
  });
}

std::optional<std::vector<MenuEntry>> complete_list_get(Context& ctx, WidgetId bar) {
  return ctx.memory().get<std::vector<MenuEntry>>(complete_id(bar));
}

// Replaces only the list; hover_switch stays as it is, unlike in complete_list_put.
void complete_list_store(Context& ctx, WidgetId bar, const std::vector<MenuEntry>& titles) {
  ctx.memory().put<std::vector<MenuEntry>>(complete_id(bar), titles);
}

void complete_list_put(Context& ctx, WidgetId bar, std::vector<MenuEntry> titles) {
  ctx.memory().put<std::vector<MenuEntry>>(complete_id(bar), std::move(titles));
  // The list is final at this point, so the switch shown to titles during the pass is withdrawn.
  update_bar(ctx, bar, [](MenuBarNavigationState& s) { s.hover_switch = kHoverSwitchNone; });
}

}  // namespace wenlo_kit::ui_state
