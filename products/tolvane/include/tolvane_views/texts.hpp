#pragma once
// The views' texts from the application catalog, in the language byte of the settings.
#include <cstdint>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace tolvane_views {

// 0..9 in catalog order; anything else reads as English.
wenlo_kit::CatalogLanguage catalog_language(std::uint8_t language);
std::string_view app_text(std::uint8_t language, std::string_view key);
// Simplified or Traditional Chinese: the few built-in texts that are not in the catalog
// switch to Chinese for both.
bool chinese(std::uint8_t language);

// The views' untranslated symbols and built-in texts, as a catalog whose characters the
// window bakes beside the application catalog's.
wenlo_kit::TranslationCatalog symbol_glyphs();

}  // namespace tolvane_views
