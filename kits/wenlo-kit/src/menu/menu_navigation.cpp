/*
 * Moves focus through menus and along the bar from the keyboard. A menu body is bracketed by
 * keyboard_body_begin, which starts a new row list, and keyboard_body_end, which reads the keys
 * once the rows have registered themselves. Opening, dismissing and first focus are passed between
 * passes through the menu state, because a popup may need a sizing pass before it can take focus.
 */
#include "wenlo_kit/menu/menu_navigation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/menu/menu_config.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_style.hpp"

namespace wenlo_kit::menu {

// Disabled entries are left out before stepping, and steps wrap around. With A and C enabled and B
// disabled, forward from C is (1 + 1) % 2 = 0, which is A; backward from A is (0 + 2 - 1) % 2 = 1,
// which is C. Adding n first keeps the unsigned index from going below zero.
std::optional<WidgetId> pick_navigation_target(std::span<const MenuEntry> entries, std::optional<WidgetId> current,
                                               std::uint8_t mode, bool backward) {
  std::vector<WidgetId> enabled;
  for (const MenuEntry& e : entries) {
    if (e.enabled) enabled.push_back(e.id);
  }
  if (enabled.empty()) return std::nullopt;
  if (mode == kNavigateFirst) return enabled.front();
  if (mode == kNavigateLast) return enabled.back();
  const auto it = current ? std::find(enabled.begin(), enabled.end(), *current) : enabled.end();
  // With no current entry, or one that is disabled or gone, a step enters the list from the end it
  // moves away from.
  if (it == enabled.end()) return backward ? enabled.back() : enabled.front();
  const auto i = static_cast<std::size_t>(it - enabled.begin());
  const std::size_t n = enabled.size();
  return enabled[backward ? (i + n - 1) % n : (i + 1) % n];
}

void focus_item(Context& ctx, WidgetId id) {
  ctx.focus().request(id);
  ctx.request_repaint();
}

bool consume_key(Context& ctx, Key key) { return ctx.input().consume_key(KeyPattern::Plain, key); }

void register_navigation_item(Ui& ui, const Response& response) {
  const MenuScope* scope = find_menu_scope(ui);
  if (scope == nullptr || scope->config.bar) return;
  // The sizing pass senses nothing, so the ui's flag stands for the row's.
  ui_state::menu_nav_update_kit_b(ui.ctx(), scope->root, response.id, ui.is_enabled());
}

void set_open_submenu(Ui& ui, std::optional<WidgetId> id) {
  if (const MenuScope* scope = find_menu_scope(ui)) host(ui.ctx()).set_open_child(scope->root, id);
}

// Only ever sets request, so one already made by the bar survives. Keys are left unconsumed unless
// the button is enabled and focused. On a title, up opens the menu at its last row and down at its
// first.
std::uint8_t keyboard_open_request(Ui& ui, const Response& response, bool in_menu, bool& request) {
  if (!response.enabled || !response.has_focus()) return kNavigateFirst;
  Context& ctx = ui.ctx();
  if (in_menu) {
    if (consume_key(ctx, Key::ArrowRight)) request = true;
    return kNavigateFirst;
  }
  if (consume_key(ctx, Key::ArrowUp)) {
    request = true;
    return kNavigateLast;
  }
  if (consume_key(ctx, Key::ArrowDown)) request = true;
  return kNavigateFirst;
}

void open_with_focus(Ui& ui, const Response& response, bool in_menu, WidgetId popup, bool request) {
  if (!request) return;
  Context& ctx = ui.ctx();
  focus_item(ctx, response.id);
  if (in_menu) {
    // Marks the submenu as current first, which drops a child left over from an earlier showing.
    host(ctx).touch(popup);
    set_open_submenu(ui, popup);
  } else {
    host(ctx).open(popup);
  }
}

void navigation_state(Context& ctx, WidgetId popup, std::uint8_t mode) {
  ui_state::menu_nav_update_kit_a(ctx, popup, mode);
}

void navigation_load(Ui& ui, WidgetId popup, bool keyboard_click, bool was_open) {
  const MenuNavigationState s = ui_state::menu_nav_get(ui.ctx(), popup);
  // Keeps a keyboard-driven submenu open after its body has run, unless the body dismissed it or a
  // keyboard click has just closed it.
  if (s.keyboard && !s.dismissed && !(keyboard_click && was_open)) set_open_submenu(ui, popup);
}

void close_and_refocus(Ui& ui, const MenuIds& ids) {
  Context& ctx = ui.ctx();
  const bool top = ids.parent.is_none();
  // A bar menu the pointer alone drove leaves no focus on its title, so the keys that follow
  // reach the page again instead of walking the bar or reopening the menu.
  bool refocus = !top;
  // A submenu always returns focus to its entry, since its parent menu stays open and needs a
  // current row.
  if (top) {
    const MenuNavigationState s = ui_state::menu_nav_get(ctx, ids.popup);
    const std::optional<WidgetId> focused = ctx.focus().focused();
    refocus = s.keyboard || (focused && std::any_of(s.items.begin(), s.items.end(),
                                                    [&](const MenuEntry& e) { return e.id == *focused; }));
  }
  if (top) {
    host(ctx).close(ids.popup);
  } else {
    host(ctx).set_open_child(ids.parent, std::nullopt);
  }
  ui_state::menu_nav_dismiss(ctx, ids.popup);
  if (refocus) {
    focus_item(ctx, ids.button);
  } else {
    ctx.focus().surrender(ids.button);
    ctx.request_repaint();
  }
}

namespace {

// Each menu stores its heading when its body begins, so the bar title is inherited at any depth.
// In File > Recent > Older, Older asks Recent, which already got File's title. Without a stored
// heading the button itself is used.
WidgetId chain_heading(Context& ctx, const MenuIds& ids) {
  if (ids.parent.is_none()) return ids.button;
  return ui_state::menu_root_heading_get(ctx, ids.parent).value_or(ids.button);
}

}  // namespace

void bar_navigation_update(Ui& ui, const MenuIds& ids, bool backward) {
  if (ids.bar.is_none()) return;
  Context& ctx = ui.ctx();
  const MenuBarNavigationState bar = ui_state::menu_bar_nav_get(ctx, ids.bar);
  // While the bar draws, its own list is half rebuilt; the last complete one is whole.
  const std::vector<MenuEntry> titles = ui_state::complete_list_get(ctx, ids.bar).value_or(bar.titles);
  const WidgetId current = chain_heading(ctx, ids);
  const auto next = pick_navigation_target(titles, current, kNavigateStep, backward);
  if (!next) return;
  host(ctx).close(current.child("popup"));
  // The next title picks this up when it draws and opens its own menu; nothing is opened here.
  ui_state::menu_bar_set_open_target(ctx, ids.bar, *next);
  focus_item(ctx, *next);
}

BodyPass keyboard_body_begin(Ui& ui, const MenuIds& ids) {
  Context& ctx = ui.ctx();
  // Must be read before menu_nav_set below replaces the state, as the row width, pending focus and
  // keyboard flag are carried over from it.
  const auto stored = ctx.memory().get<MenuNavigationState>(navigation_id(ids.popup));
  BodyPass pass;
  pass.aligned = stored ? std::max(stored->row_width, kMenuWidth) : kMenuWidth;
  pass.pending = stored ? stored->initial_focus : kInitialFocusNone;
  MenuNavigationState fresh;
  fresh.pass = ctx.passes().cumulative_pass_nr();
  fresh.bar = ids.bar;
  fresh.row_width = stored ? stored->row_width : 0.0f;
  // Any pointer movement ends keyboard control, which lets hover switch submenus again.
  fresh.keyboard = stored && stored->keyboard && !ui_input::pointer_moved(ctx);
  ui_state::menu_nav_set(ctx, ids.popup, std::move(fresh));
  ui_state::menu_root_heading_set(ctx, ids.popup, chain_heading(ctx, ids));
  return pass;
}

void keyboard_body_end(Ui& ui, const MenuIds& ids, const BodyPass& pass) {
  Context& ctx = ui.ctx();
  const float measured = std::max(ui_state::menu_nav_get(ctx, ids.popup).measured_width, kMenuWidth);
  // The tolerance stops rounding from causing endless repaints: a difference of 0.3 is ignored,
  // one of 12 is stored and the rows are laid out again.
  if (std::abs(measured - pass.aligned) > 0.5f) {
    ui_state::menu_nav_update_bar_b(ctx, ids.popup, measured);
    if (ui.is_sizing_pass()) {
      ctx.passes().request_discard("align menu row widths");
    } else {
      ctx.request_repaint();
    }
  }
  // A pass that will not be seen must not use up keys or the pending focus. The focus is put back,
  // because keyboard_body_begin has cleared the state, and the next visible pass applies it.
  if (ui.is_sizing_pass() || !ui.painter().is_visible() || ctx.passes().will_discard()) {
    ui_state::menu_nav_set_flag(ctx, ids.popup, pass.pending);
    return;
  }
  // Tested before the focus check, so Escape closes the menu wherever the focus is. The key is
  // consumed, so one press closes one level.
  if (consume_key(ctx, Key::Escape)) {
    close_and_refocus(ui, ids);
    return;
  }
  const MenuNavigationState s = ui_state::menu_nav_get(ctx, ids.popup);
  const std::optional<WidgetId> focused = ctx.focus().focused();
  if (focused && *focused != ids.button &&
      std::none_of(s.items.begin(), s.items.end(), [&](const MenuEntry& e) { return e.id == *focused; })) {
    return;  // focus is in an open submenu or outside the menus
  }
  // These defaults already mean one step forward, which is why the ArrowDown branch below has
  // nothing to do beyond consuming its key.
  std::uint8_t mode = kNavigateStep;
  bool backward = false;
  if (pass.pending != kInitialFocusNone) {
    mode = pass.pending;
  } else if (consume_key(ctx, Key::Home)) {
    mode = kNavigateFirst;
  } else if (consume_key(ctx, Key::End)) {
    mode = kNavigateLast;
  } else if (consume_key(ctx, Key::ArrowUp)) {
    backward = true;
  } else if (consume_key(ctx, Key::ArrowDown)) {
  } else if (consume_key(ctx, Key::ArrowLeft)) {
    ctx.focus().cancel_move();
    // Left goes back one level inside a submenu, but from a top menu it moves to the previous
    // title of the bar.
    if (!ids.parent.is_none()) {
      close_and_refocus(ui, ids);
    } else {
      bar_navigation_update(ui, ids, true);
    }
    return;
  } else if (consume_key(ctx, Key::ArrowRight)) {
    ctx.focus().cancel_move();
    bar_navigation_update(ui, ids, false);
    return;
  } else {
    return;
  }
  ctx.focus().cancel_move();
  const auto target = pick_navigation_target(s.items, focused, mode, backward);
  if (target) {
    focus_item(ctx, *target);
  } else if (pass.pending != kInitialFocusNone) {
    ui_state::menu_nav_set_flag(ctx, ids.popup, pass.pending);  // no enabled row yet
  }
  ui_state::menu_nav_update_bar_a(ctx, ids.popup);
}

}  // namespace wenlo_kit::menu
