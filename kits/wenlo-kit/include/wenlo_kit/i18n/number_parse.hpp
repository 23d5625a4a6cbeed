#pragma once
// Reading numbers the user typed.
#include <optional>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit {

// White space dropped, ',' read as '.', U+2212 as '-', then a decimal number; absent when that
// does not parse. The number field's parser for the languages that write a decimal comma.
std::optional<double> parse_localized_number(std::string_view text);

// The number field's parser for a language: the one above for decimal-comma languages; else the
// text without surrounding white space (U+2212 read as '-') as a plain decimal number.
std::optional<double> parse_number_for(CatalogLanguage language, std::string_view text);

}  // namespace wenlo_kit
