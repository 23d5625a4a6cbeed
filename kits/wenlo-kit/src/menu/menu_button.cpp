/*
 * Draws menu titles and submenu entries as one kind of button and runs the popup that each one
 * owns. The nearest menu scope picks the form: inside a menu the button is an entry whose submenu
 * opens to the right, otherwise it is a title whose popup opens below. A pass reads the open
 * state, draws the button, gathers clicks and keys, settles whether the popup shows and then runs
 * its body. Titles handle closing clicks last, because rows leave a click mark while the body
 * draws. The open state itself lives in the host.
 */
#include "wenlo_kit/menu/menu_button.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/menu/menu_config.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_style.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::menu {

namespace {

struct ButtonLook {
  bool entry = false;     // a submenu entry: full width, with an arrow
  bool open = false;      // an entry whose submenu is open
  bool selected = false;  // a title whose menu is open
  bool bare = false;      // a title focused from the keyboard only: no fill
};

// The toolkit's plain button, as menus draw it.
Response draw_button(Ui& ui, std::string_view label, const ButtonLook& look, const Theme& theme) {
  const KitStyle& style = ui.style();
  const Vec2 pad = style.spacing.button_padding;
  const auto text = layout_text_galley(ui.ctx(), label, style.font(TextStyle::Button), theme.text);
  const float arrow = look.entry ? style.spacing.icon_width + style.spacing.icon_spacing : 0.0f;
  // Height never falls below interact_size.y. With the menu style's padding of 4 and minimum of
  // 28, text 16 high gives max(16 + 8, 28) = 28.
  Vec2 size{text->width() + 2.0f * pad.x + arrow, std::max(text->height() + 2.0f * pad.y, style.spacing.interact_size.y)};
  if (look.entry) size.x = std::max(size.x, ui.available_width());
  auto [rect, response] = ui.allocate_exact_size(size, Sense::click());
  const bool enabled = ui.is_enabled();
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, enabled, label); });
  // Space and response exist before this test, so a clipped button still holds its place in the
  // layout and can still be focused or queried.
  if (!ui.is_rect_visible(rect)) return response;

  const WidgetStates& states = style.visuals.widgets;
  // A disabled button keeps its resting look; only its text dims.
  const WidgetVisuals* v = &states.inactive;
  if (enabled && response.is_pointer_button_down_on()) {
    v = &states.active;
  } else if (enabled && response.hovered()) {
    v = &states.hovered;
  } else if (look.open) {
    v = &states.open;
  }
  Color32 fill = v->weak_bg_fill;
  Stroke stroke = v->bg_stroke;
  // Replaces the fill and stroke of the state chosen above, so the title of an open menu looks the
  // same whether hovered, pressed or at rest.
  if (look.selected) {
    fill = theme.accent_tint;
    stroke = Stroke{1.0f, theme.accent_strong};
  }
  if (look.bare) fill = Color32::transparent();
  Painter painter = ui.painter();
  painter.rect(rect.expand(v->expansion), v->corner_radius, fill, stroke, StrokeKind::Inside);
  const Color32 ink = enabled ? theme.text : theme.text_muted;
  painter.add(TextShape{{rect.min.x + pad.x, rect.center().y - text->height() / 2.0f}, text, ink});
  if (look.entry) {
    // The toolkit's "⏵" arrow; the kit's fonts have no such glyph, so it is the chevron icon.
    const float w = style.spacing.icon_width;
    paint_icon(icon::kChevronRight, painter, Rect::from_center_size({rect.max.x - pad.x - w / 2.0f, rect.center().y}, {w, w}), ink);
  }
  return response;
}

// A popup that was never shown has no rect and counts as not hit. The ImGui host keeps the last
// rect after closing, so ask only about menus that are open now.
bool pointer_in(MenuHost& host, WidgetId popup, Vec2 pos) {
  const auto r = host.rect(popup);
  return r && r->contains(pos);
}

// Whether a click at pos landed in the open menu chain below popup.
bool in_chain(MenuHost& host, WidgetId popup, Vec2 pos) {
  // Remembers visited menus so that the walk ends even if the child links ever form a loop.
  std::unordered_set<WidgetId> seen;
  for (std::optional<WidgetId> menu = popup; menu && seen.insert(*menu).second; menu = host.open_child(*menu)) {
    if (pointer_in(host, *menu, pos)) return true;
  }
  return false;
}

// Keyed by the top popup of the chain, so a click on an entry at any depth is found by the title
// that owns the chain. The stored value is a pass number, which lets the mark lapse by itself in
// the next pass.
WidgetId entry_click_id(WidgetId top) { return top.child("wenlo-entry-click"); }

// A click elsewhere closes a bar menu as its configuration says.
void close_on_click(Context& ctx, MenuHost& host, const Response& title, WidgetId popup, PopupCloseBehavior behavior) {
  // A click on the title was already handled by popup_for_response; acting on it again here could
  // close the menu it has just opened.
  if (behavior == PopupCloseBehavior::IgnoreClicks || title.clicked() || !host.is_open(popup)) return;
  for (const PointerEvent& e : ctx.input().pointer_events()) {
    if (e.kind != PointerEvent::Kind::Released || e.click_count == 0 || e.button != PointerButton::Primary) continue;
    if (title.rect.contains(e.pos)) continue;
    if (behavior == PopupCloseBehavior::CloseOnClickOutside && in_chain(host, popup, e.pos)) continue;
    // True only if an entry was clicked in this very pass. Opening a submenu must not close the
    // menu around it, even when any other click does.
    const bool on_entry = ctx.memory().get<std::uint64_t>(entry_click_id(popup)) == ctx.passes().cumulative_pass_nr();
    if (behavior == PopupCloseBehavior::CloseOnClick && on_entry) continue;
    host.close(popup);
    return;
  }
}

}  // namespace

// Toggles the popup on a click and returns the state after the toggle, so the caller can show it
// in the same pass. The ImGui host has room for one open popup, so opening this one replaces
// whichever was open.
bool popup_for_response(Context& ctx, const Response& response, WidgetId popup) {
  MenuHost& h = host(ctx);
  if (response.clicked()) {
    if (h.is_open(popup)) {
      h.close(popup);
    } else {
      h.open(popup);
    }
  }
  if (h.is_open(popup)) h.raise(popup);
  return h.is_open(popup);
}

MenuButtonResponse<void> menu_button_impl(Ui& ui, std::string_view label, const MenuBody& body) {
  Context& ctx = ui.ctx();
  MenuHost& h = host(ctx);
  const Theme theme = theme::of_ui(ui);
  const MenuScope* scope = find_menu_scope(ui);
  const bool in_menu = scope != nullptr && !scope->config.bar;
  const WidgetId root = scope != nullptr ? scope->root : WidgetId::none();
  // Read before draw_button allocates the button, since the look depends on this id's focus and
  // the popup's id derives from it.
  const WidgetId id = ui.next_auto_id();
  // bar_navigation_update rebuilds the "popup" id from the title's id to close a menu, so the two
  // strings must stay equal.
  const WidgetId popup = id.child(in_menu ? "submenu" : "popup");
  MenuIds ids{id, popup, in_menu ? root : WidgetId::none(), WidgetId::none()};
  if (in_menu) {
    // An entry has no bar scope of its own nearby; it takes the bar that keyboard_body_begin
    // stored for the surrounding menu, which hands it down through nested submenus.
    ids.bar = ui_state::menu_nav_get(ctx, root).bar;
  } else if (scope != nullptr) {
    ids.bar = root;
  }
  // Taken before this pass changes anything. Later steps use it to tell an opening click from a
  // closing one.
  const bool was_open = in_menu ? h.open_child(root) == popup : h.is_open(popup);

  ButtonLook look;
  look.entry = in_menu;
  look.open = in_menu && was_open;
  look.selected = !in_menu && was_open && ui.is_enabled();
  // This pass has no response yet, so hover and press come from the previous one. Without a
  // previous response the title keeps its normal fill.
  if (!in_menu && !was_open && ctx.focus().is_focused(id)) {
    const WidgetRecord* before = ctx.previous_response(id);
    const bool pressed = before != nullptr && ctx.input().any_button_down() && before->contains_pointer;
    look.bare = before != nullptr && !before->hovered && !pressed;
  }
  const Response response = draw_button(ui, label, look, theme);
  const bool enabled = ui.is_enabled();

  bool request = false;
  if (in_menu) {
    register_navigation_item(ui, response);
  } else {
    if (!enabled) h.close(popup);
    if (!ids.bar.is_none()) {
      ui_state::menu_bar_register(ctx, ids.bar, id, enabled);
      // The take stands left of the enabled test so that it also runs for a disabled title, whose
      // request is then dropped.
      request = ui_state::menu_bar_take_open_request(ctx, ids.bar, id, true) && enabled;
    }
  }
  const bool pointer_click = response.clicked_with(PointerButton::Primary);
  const bool keyboard_click = response.fake_primary_click && !pointer_click;
  const std::uint8_t target = keyboard_open_request(ui, response, in_menu, request);
  // A keyboard click on an open menu is about to close it, so a first row to focus is recorded
  // only for an opening click or a request.
  if ((keyboard_click && !was_open) || request) navigation_state(ctx, popup, target);
  open_with_focus(ui, response, in_menu, popup, request);

  std::uint8_t hover_pass = kHoverSwitchNone;
  if (!in_menu && !ids.bar.is_none() && enabled) {
    const MenuBarNavigationState bar = ui_state::menu_bar_nav_get(ctx, ids.bar);
    if (bar.hover_target == id) hover_pass = bar.hover_switch;
  }

  bool show = false;
  if (in_menu) {
    if (response.clicked()) ctx.memory().put<std::uint64_t>(entry_click_id(scope->top), ctx.passes().cumulative_pass_nr());
    const bool moved = ui_input::pointer_moved(ctx);
    const bool dismissed = ui_state::menu_nav_get(ctx, popup).dismissed;
    // After a submenu is dismissed the pointer may still rest on its entry, and hover alone would
    // reopen it at once. A click, a key request or a pointer movement lifts this.
    const bool stays_closed = !request && !keyboard_click && !pointer_click && !moved && dismissed;
    // A submenu driven from the keyboard keeps its place while the pointer rests elsewhere.
    bool held = false;
    if (auto child = h.open_child(root); child && !moved) {
      const MenuNavigationState s = ui_state::menu_nav_get(ctx, *child);
      held = s.keyboard && !s.dismissed;
    }
    const bool open = h.open_child(root) == popup;
    const auto pos = ctx.input().interact_pos();
    // Enter on an entry whose submenu is open closes it, while a pointer click leaves it open. A
    // request is excluded because open_with_focus has already opened the submenu.
    if (response.clicked() && !request) {
      set_open_submenu(ui, keyboard_click && was_open ? std::nullopt : std::optional<WidgetId>(popup));
    } else if (!held && !stays_closed) {
      if (!open && response.hovered()) {
        set_open_submenu(ui, popup);
      } else if (open && !response.hovered() && pos && pointer_in(h, root, *pos) && !pointer_in(h, popup, *pos)) {
        set_open_submenu(ui, std::nullopt);  // the pointer is on another row of this menu
      }
    }
    show = !stays_closed && h.open_child(root) == popup;
  } else if (hover_pass == kHoverSwitchDeferred && !h.has_remembered_size(popup)) {
    // Never measured and no further pass in this frame: the bar opens it after the titles.
    h.close(popup);
  } else {
    show = popup_for_response(ctx, response, popup);
  }

  MenuButtonResponse<void> out{response, false};
  if (show) {
    MenuConfig config;
    // The close behaviour passes from scope to scope, so a submenu keeps what its bar or parent
    // was configured with; a button outside any scope closes on clicks outside.
    config.close_behavior = scope != nullptr ? scope->config.close_behavior : PopupCloseBehavior::CloseOnClickOutside;
    config.style = menu_style_change(theme);
    // The new scope's root is this popup, while top stays the first popup of the chain, which is
    // what close_menu and the entry click mark need.
    PopupShow shown{popup, response.rect, in_menu ? PopupSide::Right : PopupSide::Below,
                    MenuScope{popup, in_menu ? scope->top : popup, config}};
    h.show(ctx, shown, [&](Ui& popup_ui) {
      if (in_menu && (response.clicked() || response.is_pointer_button_down_on())) h.raise(popup);
      // The first showing only measures. Discarding the pass lets the menu appear at its real size
      // without a blank frame when the pointer slides along the bar.
      if (hover_pass == kHoverSwitched && popup_ui.is_sizing_pass()) {
        ctx.passes().request_discard("measure the newly hovered menu");
      }
      theme::scoped(theme, popup_ui, [&](Ui& scoped) {
        apply_menu_style(scoped.style_mut(), theme);
        const float width = row_width(ctx, popup);
        UiBuilder b;
        b.max_rect = Rect::from_min_size(scoped.cursor(), {width, scoped.available_height()});
        b.layout = Layout::top_down(Align::Min).with_cross_justify(true);
        Ui rows(scoped, b);
        rows.set_min_width(width);
        body(rows, ids);
        scoped.advance_cursor_after_rect(rows.min_rect());
      });
    });
    out.shown = true;
    // Has to follow the body, which may have dismissed the submenu in this pass.
    if (in_menu) navigation_load(ui, popup, keyboard_click, was_open);
  }
  if (!in_menu) {
    close_on_click(ctx, h, response, popup,
                   scope != nullptr ? scope->config.close_behavior : PopupCloseBehavior::CloseOnClickOutside);
    if (!h.is_open(popup)) {
      // A pointer click that closes the menu gives up the title's focus, so the outline below is
      // not left behind.
      if (was_open && pointer_click) ctx.focus().surrender(id);
      if (ctx.focus().is_focused(id) && !response.hovered()) {
        ui.painter().rect_stroke(response.rect.shrink(0.75f), CornerRadius::same(5), Stroke{1.0f, theme.accent_strong},
                                 StrokeKind::Inside);
      }
    }
  }
  return out;
}

}  // namespace wenlo_kit::menu
