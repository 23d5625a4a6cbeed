#pragma once
// Consistency of a catalog: every overlay complete, nothing empty, the same placeholders as
// English, and every character drawable.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "wenlo_kit/core/utf8.hpp"
#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace wenlo_kit {

enum class CatalogFaultKind : std::uint8_t { Missing, Empty, Placeholder, Glyph };

struct CatalogFault {
  CatalogFaultKind kind;
  CatalogLanguage language;
  std::string key;
  std::string detail;
};

std::string_view to_string(CatalogFaultKind kind);

// The {name} placeholders of a text, sorted, without repeats.
std::vector<std::string> placeholder_names(std::string_view text);

// `has_glyph` (optional) says whether the fonts draw a code point.
std::vector<CatalogFault> check_catalog(const TranslationCatalog& catalog,
                                        const std::function<bool(char32_t)>& has_glyph = {});

}  // namespace wenlo_kit
