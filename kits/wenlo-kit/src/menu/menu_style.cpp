/*
 * Gives popups their look and their row width. The theme is applied first, then the toolkit's menu
 * defaults, then the kit's own values, with later steps overriding earlier ones.
 */
#include "wenlo_kit/menu/menu_style.hpp"

#include <algorithm>

#include "wenlo_kit/memory/menu_state.hpp"

namespace wenlo_kit::menu {

namespace {

// The toolkit's own menu look: tight buttons without outlines, resting buttons unfilled.
void toolkit_menu_style(KitStyle& style) {
  style.spacing.button_padding = {2.0f, 0.0f};
  WidgetStates& w = style.visuals.widgets;
  w.hovered.bg_stroke = Stroke::none();
  w.active.bg_stroke = Stroke::none();
  w.open.bg_stroke = Stroke::none();
  w.inactive.bg_stroke = Stroke::none();
  w.inactive.weak_bg_fill = Color32::transparent();
}

}  // namespace

void apply_menu_style(KitStyle& style, const Theme& theme) {
  // Has to come first: it sets a button padding of 2 by 0 that the lines below replace, while its
  // cleared outlines and transparent resting fill remain in force.
  toolkit_menu_style(style);
  style.spacing.interact_size.y = 28.0f;
  style.spacing.button_padding = {8.0f, 4.0f};
  style.spacing.item_spacing.y = 2.0f;
  style.spacing.menu_margin = Margin::same(6.0f);
  style.spacing.menu_width = kMenuWidth;
  Visuals& v = style.visuals;
  v.menu_corner_radius = CornerRadius::same(10);
  v.window_fill = theme.surface;
  v.window_stroke = Stroke{1.0f, theme.border};
  v.popup_shadow = theme.dark ? Shadow{{0.0f, 14.0f}, 34.0f, 0.0f, Color32::from_rgba_unmultiplied(0, 0, 0, 145)}
                              : Shadow{{0.0f, 10.0f}, 28.0f, 0.0f, Color32::from_rgba_unmultiplied(0, 0, 0, 38)};
  v.widgets.hovered.weak_bg_fill = theme.accent_tint;
  v.widgets.open.weak_bg_fill = theme.accent_tint;
  v.widgets.hovered.corner_radius = CornerRadius::same(6);
}

StyleChange menu_style_change(const Theme& theme) {
  // The theme is captured by value, because the function runs later, when the host draws the
  // popup.
  return std::make_shared<const std::function<void(KitStyle&)>>([theme](KitStyle& style) {
    theme.apply_to_style(style);
    apply_menu_style(style, theme);
  });
}

// Returns the width settled by keyboard_body_end in an earlier pass, never less than kMenuWidth. A
// popup without stored state starts at kMenuWidth.
float row_width(Context& ctx, WidgetId popup) {
  const auto state = ctx.memory().get<MenuNavigationState>(navigation_id(popup));
  return state ? std::max(state->row_width, kMenuWidth) : kMenuWidth;
}

}  // namespace wenlo_kit::menu
