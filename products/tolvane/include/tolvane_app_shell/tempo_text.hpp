#pragma once
// Reading the text typed into the tempo field.
#include <optional>
#include <string_view>

namespace tolvane_app_shell {

// Blanks dropped, U+2212 as "-", "," as "."; then a decimal number (sign, digits, fraction,
// exponent). Infinities and NaN are refused, like every other text that is not a number.
std::optional<double> parse_tempo_text(std::string_view text);

}  // namespace tolvane_app_shell
