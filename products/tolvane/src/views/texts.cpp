#include "tolvane_views/texts.hpp"

#include <array>

#include "tolvane_app_ui/labels.hpp"

namespace tolvane_views {
namespace {

constexpr std::array<wenlo_kit::CatalogEntry, 1> kSymbols{{{"symbols", "◀▶×·…"}}};

}  // namespace

wenlo_kit::CatalogLanguage catalog_language(std::uint8_t language) {
  return language < wenlo_kit::kCatalogLanguageCount ? static_cast<wenlo_kit::CatalogLanguage>(language)
                                                     : wenlo_kit::CatalogLanguage::English;
}

std::string_view app_text(std::uint8_t language, std::string_view key) {
  return wenlo_kit::translate(tolvane_app_ui::app_catalog(catalog_language(language)), key);
}

}  // namespace tolvane_views

namespace tolvane_views {

wenlo_kit::TranslationCatalog symbol_glyphs() { return {kSymbols, {}, wenlo_kit::CatalogLanguage::English}; }

}  // namespace tolvane_views
