#pragma once
// The rows the dialogs hand the sheet as footer: the startup dialog's close and explore buttons
// and the decision dialog's action buttons. Each returns the byte of the button clicked.
#include <cstdint>
#include <optional>
#include <string_view>

#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::dialogs::footer_rows {

// 5 close, 4 explore, 0 nothing. A missing close label reads "Start Blank"; an empty explore
// label "Try Demo"; no explore label, no explore button.
std::uint8_t startup(Ui& ui, const DialogTexts& texts, std::optional<std::string_view> close_label,
                     std::optional<std::string_view> explore_label);

struct DecisionButtons {
  std::string_view primary;
  std::string_view destructive;
  std::string_view cancel;
  bool three = false;  // save, discard and keep editing; else discard and keep editing
  bool busy = false;   // greyed out, taking no input
};
// 1 primary, 2 destructive, 3 cancel, 0 nothing.
std::uint8_t decision(Ui& ui, const DecisionButtons& buttons);

}  // namespace wenlo_kit::dialogs::footer_rows
