/*
 * Writes a number in full while its editor has focus or no caller formatter is set, otherwise
 * through that formatter, then localizes the decimal separator.
 */
#include "wenlo_kit/i18n/number_formatter.hpp"

#include "wenlo_kit/i18n/number_text.hpp"

namespace wenlo_kit {

std::string LocalizingFormatter::operator()(double value, NumberRange range) const {
  const bool editing = editor_ && ctx_ != nullptr && ctx_->focus().is_focused(*editor_);
  std::string text;
  if (editing || !caller_) {
    // Narrowing to float keeps the digits short: 0.1f held as a double would otherwise print as
    // 0.10000000149 and more.
    text = full_precision_text(static_cast<float>(value));
  } else {
    text = caller_(value, range);
  }
  return localize_decimal_separator(language_, text);
}

}  // namespace wenlo_kit
