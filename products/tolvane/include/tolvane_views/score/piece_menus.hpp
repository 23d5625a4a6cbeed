#pragma once
// The kit-piece and articulation menus of the score's context menu: one row per choice, each
// recording its change for the target hits.
#include <cstdint>
#include <vector>

#include "tolvane_app_core/ui_action.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::inspector {

struct MenuTargets {
  std::uint8_t language = 0;
  tolvane_app_core::ActionList& actions;
  const tolvane_app_core::HitIds& ids;
  bool& close;  // set when a row was chosen
  std::vector<wenlo_kit::WidgetId>* rows = nullptr;  // gets the rows' ids, for the keyboard
};

void piece_menu_items(wenlo_kit::Ui& ui, const MenuTargets& targets);
void articulation_menu_items(wenlo_kit::Ui& ui, const MenuTargets& targets);

}  // namespace tolvane_views::inspector
