/*
 * Draws the product's update item in a menu and, on a click, sets dialog_open in the shared
 * record, which run_update_frame reads when it next runs.
 */
#include <mutex>

#include "update_kit/update_dialog.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace update_kit {

bool update_menu_entry(wenlo_kit::Ui& ui, const ProductInfo& product) {
  const UpdateHandle shared = find_update_record(ui.ctx(), product);
  // The record is made by run_update_frame; until then there is no dialog to open, so no item is
  // drawn.
  if (!shared) return false;
  bool waiting = false;
  {
    std::lock_guard lock(shared->mutex);
    waiting = std::holds_alternative<state::Available>(shared->state) ||
              std::holds_alternative<state::Downloaded>(shared->state);
  }
  wenlo_kit::MenuItem item = wenlo_kit::MenuItem::create(update_texts(ui.ctx()).title);
  // A waiting update shows the download mark instead of the refresh one.
  item.icon = waiting ? 61 : 93;
  if (!item.show(ui).clicked()) return false;
  {
    std::lock_guard lock(shared->mutex);
    shared->dialog_open = true;
  }
  wenlo_kit::menu::close_menu(ui);
  return true;
}

}  // namespace update_kit
