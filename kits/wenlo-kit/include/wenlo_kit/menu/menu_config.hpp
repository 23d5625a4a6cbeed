#pragma once
// What a menu bar or menu popup tells the menus drawn inside it: whether it is a bar, how its
// popups close on clicks, the style its popups take, and which menu they belong to.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/kit_style.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

enum class PopupCloseBehavior : std::uint8_t {
  CloseOnClick,         // any click closes the menu, except on a submenu entry
  CloseOnClickOutside,  // a click outside the menu and its submenus closes it
  IgnoreClicks,
};

// A style change shared by reference between a menu button and its popup.
using StyleChange = std::shared_ptr<const std::function<void(KitStyle&)>>;

struct MenuConfig {
  bool bar = false;
  PopupCloseBehavior close_behavior = PopupCloseBehavior::CloseOnClickOutside;
  StyleChange style;
};

// The ui-stack tag of a menu bar's scope or of a menu popup.
struct MenuScope {
  WidgetId root;  // the bar's scope id, or the popup's id
  WidgetId top;   // the outermost popup of the menu chain (a bar title's); none in a bar
  MenuConfig config;
};

inline constexpr std::string_view kMenuScopeTag = "wenlo-menu-scope";

// The nearest bar or popup the ui lies in.
const MenuScope* find_menu_scope(const Ui& ui);
// Inside a menu popup, not directly in a bar.
bool is_in_menu(const Ui& ui);

}  // namespace wenlo_kit
