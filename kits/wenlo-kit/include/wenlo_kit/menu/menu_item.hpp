#pragma once
// One clickable row of a kit menu: icon or check mark, label, a right-aligned shortcut, a danger
// or attention tone and a highlight under the pointer or keyboard focus. The rows of a menu
// share the widest row's width from the next pass on; closing the menu on a click is the
// caller's business.
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/menu/shortcut_label.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct MenuItem {
  std::string label;
  std::optional<KeyboardShortcut> shortcut;
  bool enabled = true;
  bool checked = false;
  bool danger = false;
  bool attention = false;
  IconCode icon = kNoIcon;

  // Enabled, unchecked, no tone, no shortcut and no icon.
  static MenuItem create(std::string_view label);
  // Drawn with the item's own enabled flag: a disabled item dims the ui for its row.
  Response show(Ui& ui) const;
};

namespace menu {
inline constexpr float kMenuRowHeight = 28.0f;
// The row widget (a disabled item goes through MenuItem::show).
Response item_ui(const MenuItem& item, Ui& ui);
}  // namespace menu

}  // namespace wenlo_kit
