#pragma once
// The look of kit menus: the toolkit's menu style, then the kit's frame, rows and highlight over
// the theme; and the one row width all rows of a menu share.
#include "wenlo_kit/menu/menu_config.hpp"
#include "wenlo_kit/theme/theme.hpp"

namespace wenlo_kit::menu {

inline constexpr float kMenuWidth = 232.0f;

void apply_menu_style(KitStyle& style, const Theme& theme);
// The theme written into the whole style, then apply_menu_style; shared by reference.
StyleChange menu_style_change(const Theme& theme);
// The aligned row width stored for the popup's menu, at least the menu width.
float row_width(Context& ctx, WidgetId popup);

}  // namespace wenlo_kit::menu
