/*
 * Lays out a menu bar and moves its open menu and focus between titles by pointer or arrow keys.
 * Decisions are made before the titles are drawn, from the list registered in the previous pass.
 * The titles then register afresh while the content runs, and a pointer switch is checked against
 * that new list. If its target proves disabled the switch is undone, and a switch that had to wait
 * is carried out at this point.
 */
#include "wenlo_kit/menu/menu_bar.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/menu_state.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_navigation.hpp"

namespace wenlo_kit::menu {

namespace {

WidgetId popup_of(WidgetId title) { return title.child("popup"); }

bool enabled_in(const std::vector<MenuEntry>& titles, WidgetId id) {
  return std::any_of(titles.begin(), titles.end(), [&](const MenuEntry& e) { return e.id == id && e.enabled; });
}

bool listed(const std::vector<MenuEntry>& titles, WidgetId id) {
  return std::any_of(titles.begin(), titles.end(), [&](const MenuEntry& e) { return e.id == id; });
}

// What a pointer switch decided before the titles were drawn.
struct Switch {
  std::uint8_t state = kHoverSwitchNone;
  WidgetId from;  // the title that was open
  WidgetId to;    // the title the pointer slid onto
  std::optional<WidgetId> saved_submenu;
  std::optional<WidgetId> focus_before;
};

Switch pointer_switch(Ui& ui, MenuBarNavigationState& bar) {
  Context& ctx = ui.ctx();
  MenuHost& h = host(ctx);
  const auto pos = ctx.input().latest_pos();
  const bool moved = pos && (!bar.last_pointer || *bar.last_pointer != *pos);
  // Recorded before the early return, so a repeated pass with the same position does not count as
  // movement and switch again.
  bar.last_pointer = pos;
  Switch s;
  if (!moved || !ui.is_enabled() || !ui_input::has_pointer_activity(ctx)) return s;
  for (const MenuEntry& t : bar.titles) {
    if (h.is_open(popup_of(t.id))) {
      s.from = t.id;
      break;
    }
  }
  for (const MenuEntry& t : bar.titles) {
    // Only enabled titles that already have a response can be slid onto.
    if (!t.enabled || ctx.previous_response(t.id) == nullptr) continue;
    if (ctx.hovered_now(t.id)) {
      s.to = t.id;
      break;
    }
  }
  if (s.to.is_none() || s.from.is_none() || s.to == s.from) return Switch{};
  s.focus_before = ctx.focus().focused();
  // With no further pass available a wrong guess could not be redrawn, so the switch waits until
  // the titles have reported whether they are enabled.
  if (!ctx.passes().can_run_another_pass()) {
    s.state = kHoverSwitchDeferred;
    return s;
  }
  // Kept so that restore_switch can bring the submenu back.
  s.saved_submenu = h.open_child(popup_of(s.from));
  h.set_open_child(popup_of(s.from), std::nullopt);
  // Drops a pending keyboard request, which could otherwise open another title's menu after this
  // switch.
  bar.open_target = WidgetId::none();
  h.open(popup_of(s.to));
  focus_item(ctx, s.to);
  s.state = kHoverSwitched;
  return s;
}

void keyboard_on_title(Context& ctx, MenuBarNavigationState& bar) {
  const auto focused = ctx.focus().focused();
  if (!focused || !listed(bar.titles, *focused)) return;
  bool backward = true;
  // Left is tried first; if both arrows are pending, Right stays unconsumed.
  if (!consume_key(ctx, Key::ArrowLeft)) {
    if (!consume_key(ctx, Key::ArrowRight)) return;
    backward = false;
  }
  const auto next = pick_navigation_target(bar.titles, *focused, kNavigateStep, backward);
  if (!next) return;
  MenuHost& h = host(ctx);
  if (h.is_open(popup_of(*focused))) {
    h.close(popup_of(*focused));
    // The next menu is not opened here. Its title is left to claim the request through
    // menu_bar_take_open_request. When no menu was open, only the focus moves.
    bar.open_target = *next;
  }
  focus_item(ctx, *next);
}

// The title the pointer slid onto turned out disabled: the menu that was open comes back.
void restore_switch(Context& ctx, WidgetId bar_id, const Switch& s, const std::vector<MenuEntry>& titles) {
  MenuHost& h = host(ctx);
  h.close(popup_of(s.to));
  ctx.focus().surrender(s.to);
  // There is nothing to go back to if the old title is disabled or gone as well, and a menu that
  // opened in the meantime is left alone.
  if (!enabled_in(titles, s.from) || h.any_open()) return;
  const WidgetId popup = popup_of(s.from);
  h.set_open_child(popup, s.saved_submenu);
  std::unordered_set<WidgetId> seen;
  // Follows the submenu chain downwards; seen ends the walk if the links form a cycle.
  for (std::optional<WidgetId> menu = popup; menu && seen.insert(*menu).second; menu = h.open_child(*menu)) {
    h.touch(*menu);
    h.raise(*menu);
  }
  h.open(popup);
  // Focus returns in the next pass, when bar_contents reads these targets and finds the menu still
  // open.
  if (s.focus_before) ui_state::menu_bar_set_focus_targets(ctx, bar_id, s.from, *s.focus_before);
  ctx.passes().request_discard("menu hover target became disabled this pass");
  ctx.request_repaint();
}

}  // namespace

void bar_contents(Ui& ui, const BarStyle& bar_style, const std::function<void(Ui&)>& content) {
  Context& ctx = ui.ctx();
  MenuHost& h = host(ctx);
  if (bar_style) bar_style(ui.style_mut());
  ui.set_min_size({ui.available_width(), ui.style().spacing.interact_size.y});
  const MenuScope* scope = find_menu_scope(ui);
  const WidgetId bar_id = scope != nullptr ? scope->root : ui.id();

  MenuBarNavigationState bar = ui_state::menu_bar_nav_get(ctx, bar_id);
  const std::uint64_t pass = ctx.passes().cumulative_pass_nr();
  // Passes 7 and 8 continue the same bar. Passes 7 and 9 leave a gap, so the old titles and focus
  // request are stale.
  if (bar.pass + 1 < pass) {
    bar.titles.clear();  // not drawn in the pass before
    bar.refocus_menu = WidgetId::none();
  } else {
    const WidgetId refocus = bar.refocus_menu;
    // Cleared whether or not the menu is still open, so a request is tried once.
    bar.refocus_menu = WidgetId::none();
    if (!refocus.is_none() && h.is_open(popup_of(refocus))) focus_item(ctx, bar.refocus_id);
  }
  const Switch s = pointer_switch(ui, bar);
  // Keeps the previous pass's titles readable while bar.titles is emptied and refilled.
  ui_state::complete_list_store(ctx, bar_id, bar.titles);
  keyboard_on_title(ctx, bar);
  bar.titles.clear();
  bar.pass = pass;
  bar.hover_target = s.to;
  bar.hover_switch = s.state;
  // Must come before content: titles append to the stored state, and storing this copy later would
  // erase them. For the same reason the list is read back from memory afterwards.
  ui_state::menu_bar_nav_set(ctx, bar_id, bar);

  if (content) content(ui);

  const std::vector<MenuEntry> titles = ui_state::menu_bar_nav_get(ctx, bar_id).titles;
  if (s.state == kHoverSwitched && !enabled_in(titles, s.to)) {
    restore_switch(ctx, bar_id, s, titles);
  } else if (s.state == kHoverSwitchDeferred && enabled_in(titles, s.to) && h.is_open(popup_of(s.from))) {
    h.set_open_child(popup_of(s.from), std::nullopt);
    h.open(popup_of(s.to));
    focus_item(ctx, s.to);
  }
  ui_state::complete_list_put(ctx, bar_id, titles);
}

Response menu_bar_row(Ui& ui, MenuConfig config, const BarStyle& bar_style, const std::function<void(Ui&)>& content) {
  config.bar = true;
  return ui
      .horizontal([&](Ui& row) {
        // Set before bar_contents, which looks up the scope to find the bar's id.
        row.set_tag(std::string(kMenuScopeTag), MenuScope{row.id(), WidgetId::none(), config});
        bar_contents(row, bar_style, content);
      })
      .response;
}

float sum_title_widths(std::span<const std::string_view> titles, const Painter& painter, const FontId& font, float start) {
  float sum = start;
  for (std::string_view t : titles) {
    // Without fonts each title adds 0 and the result is start. Gaps between titles are not added.
    sum += painter.fonts() != nullptr ? layout_text(*painter.fonts(), std::string(t), font, Color32{})->width() : 0.0f;
  }
  return sum;
}

}  // namespace wenlo_kit::menu
