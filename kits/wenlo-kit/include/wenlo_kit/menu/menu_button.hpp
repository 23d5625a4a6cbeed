#pragma once
// The one menu-opening button: a bar title when drawn directly in a menu bar, a submenu entry
// when drawn inside a menu. It opens its popup (also from the keyboard, with a row focused),
// styles it as a kit menu over the theme and runs the caller's body in it.
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "wenlo_kit/menu/menu_navigation.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

template <class R>
struct MenuButtonResponse {
  Response response;
  std::optional<R> inner;  // present when the popup was shown in this pass
};
template <>
struct MenuButtonResponse<void> {
  Response response;
  bool shown = false;
};

namespace menu {

using MenuBody = std::function<void(Ui&, const MenuIds&)>;
// Returns the button's response and whether its popup ran the body in this pass.
MenuButtonResponse<void> menu_button_impl(Ui& ui, std::string_view label, const MenuBody& body);

template <class F>
auto menu_button(Ui& ui, std::string_view label, F&& body) {
  using R = std::invoke_result_t<F, Ui&, const MenuIds&>;
  if constexpr (std::is_void_v<R>) {
    return menu_button_impl(ui, label, MenuBody(std::forward<F>(body)));
  } else {
    std::optional<R> inner;
    auto r = menu_button_impl(ui, label, [&](Ui& menu_ui, const MenuIds& ids) { inner.emplace(body(menu_ui, ids)); });
    return MenuButtonResponse<R>{r.response, std::move(inner)};
  }
}

// The popup of a button that a click on it toggles (raised to the top while open).
bool popup_for_response(Context& ctx, const Response& response, WidgetId popup);

}  // namespace menu
}  // namespace wenlo_kit
