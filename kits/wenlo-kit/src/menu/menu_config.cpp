/*
 * Finds the menu or bar that a ui is drawn in by walking its stack outwards.
 */
#include "wenlo_kit/menu/menu_config.hpp"

#include <any>

namespace wenlo_kit {

const MenuScope* find_menu_scope(const Ui& ui) {
  // The innermost tag wins, so rows of a submenu get the submenu's scope.
  for (const UiStackFrame* frame = &ui.stack(); frame != nullptr; frame = frame->parent) {
    if (const std::any* tag = frame->tag(kMenuScopeTag)) {
      if (const auto* scope = std::any_cast<MenuScope>(tag)) return scope;
    }
  }
  return nullptr;
}

bool is_in_menu(const Ui& ui) {
  const MenuScope* scope = find_menu_scope(ui);
  return scope != nullptr && !scope->config.bar;
}

}  // namespace wenlo_kit
