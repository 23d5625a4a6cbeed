/*
 * Draws the filter field above the shortcuts list and returns true when the text was edited or
 * cleared, which tells the caller that results filtered with the old query are stale.
 */
#include "wenlo_kit/dialogs/shortcuts/search_box.hpp"

#include <algorithm>

#include "wenlo_kit/components/search_field.hpp"

namespace wenlo_kit::dialogs {

bool shortcuts_search_box(Ui& ui, WidgetId dialog, const DialogTexts& texts, std::string& query) {
  // Narrow parents still get a field 180 wide.
  const SearchField field{std::max(ui.available_width(), 180.0f),
                          {},
                          query,
                          texts.filter_shortcuts,
                          texts.clear,
                          std::nullopt,
                          std::nullopt,
                          ControlSize::Medium,
                          dialog.child("dk-sc-search")};
  const SearchFieldOutput out = search_field_ui(field, ui);
  return out.response.changed() || out.cleared;
}

}  // namespace wenlo_kit::dialogs
