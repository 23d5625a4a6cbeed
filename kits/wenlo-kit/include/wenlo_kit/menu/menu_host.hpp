#pragma once
// The popups the menus open: one open flag per top-level popup id (opening one closes the
// other), the open child of each menu, the popup layers, and showing a popup beside its button.
// The menus' state machines reach the toolkit only through this interface.
#include <functional>
#include <memory>
#include <optional>

#include "wenlo_kit/menu/menu_config.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

enum class PopupSide : std::uint8_t { Below, Right };

struct PopupShow {
  WidgetId id;
  Rect anchor;
  PopupSide side = PopupSide::Below;
  MenuScope scope;  // tagged onto the popup's ui
};

class MenuHost {
public:
  virtual ~MenuHost() = default;
  // Top-level popups: at most one is open.
  virtual bool is_open(WidgetId popup) = 0;
  virtual bool any_open() = 0;
  virtual void open(WidgetId popup) = 0;
  virtual void close(WidgetId popup) = 0;
  // Each menu's open submenu (a submenu popup id).
  virtual std::optional<WidgetId> open_child(WidgetId menu) = 0;
  virtual void set_open_child(WidgetId menu, std::optional<WidgetId> child) = 0;
  // Counts the menu as shown in this pass; a child left open since before its last showing
  // is dropped.
  virtual void touch(WidgetId menu) = 0;
  // Puts the popup's layer on top of the foreground.
  virtual void raise(WidgetId popup) = 0;
  // Whether the popup was shown before and knows its size.
  virtual bool has_remembered_size(WidgetId popup) = 0;
  // Where the popup is (or was last) shown.
  virtual std::optional<Rect> rect(WidgetId popup) = 0;
  // Shows the popup beside its anchor, touches its menu state and runs content in its ui; the
  // first showing of a popup may be a sizing pass that paints nothing.
  virtual Response show(Context& ctx, const PopupShow& popup, const std::function<void(Ui&)>& content) = 0;
};

namespace menu {

// The context's menu host (the Dear ImGui one unless another was installed).
MenuHost& host(Context& ctx);
void install_host(Context& ctx, std::shared_ptr<MenuHost> host);
std::shared_ptr<MenuHost> make_imgui_host(Context& ctx);

// Closes the menu the ui lies in, with every submenu below it (a row was chosen).
void close_menu(Ui& ui);

}  // namespace menu
}  // namespace wenlo_kit
