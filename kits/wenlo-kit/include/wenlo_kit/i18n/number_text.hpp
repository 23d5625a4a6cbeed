#pragma once
// Numbers as the kit's languages write them.
#include <cstdint>
#include <string>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit {

// German, French, Spanish, Portuguese and Russian write a decimal comma.
bool uses_decimal_comma(CatalogLanguage language);

// The first '.' becomes ',' for those languages, but only when the whole text (one leading
// U+2212 aside) is a plain decimal number: "12.5 dB" stays as it is.
std::string localize_decimal_separator(CatalogLanguage language, std::string_view text);

// "75 %" with a no-break space for German, French, Spanish and Russian; "75%" otherwise.
std::string format_percent(CatalogLanguage language, std::uint32_t value);

// The shortest plain decimal text that reads back as the same value ("120.3" for 120.3f,
// never its widened double "120.30000305175781"); "NaN", "inf", "-inf" for the others.
std::string full_precision_text(float value);
std::string full_precision_text(double value);

}  // namespace wenlo_kit
