#pragma once
// The menu bar: a row of bar titles (menu buttons) with the behaviour bars need beyond single
// menus: an open menu follows the pointer to another title, Left and Right move between titles
// and hand an open menu over, and a title that turns disabled under the pointer gives the menu
// back. Its record is shared with the titles and with the menus' keyboard handling.
#include <functional>
#include <span>
#include <string_view>

#include "wenlo_kit/menu/menu_config.hpp"
#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::menu {

using BarStyle = std::function<void(KitStyle&)>;

// The body of the bar row: bar behaviour around content, which draws the titles.
void bar_contents(Ui& ui, const BarStyle& bar_style, const std::function<void(Ui&)>& content);

// The toolkit's menu-bar row: a left-to-right row over the full width, scoped as a menu bar
// (its menu buttons are bar titles), running bar_contents.
Response menu_bar_row(Ui& ui, MenuConfig config, const BarStyle& bar_style, const std::function<void(Ui&)>& content);

// start plus the widths of the titles laid out in font.
float sum_title_widths(std::span<const std::string_view> titles, const Painter& painter, const FontId& font, float start);

}  // namespace wenlo_kit::menu
