/*
 * Turns a stored language number into a catalog language and the matching text catalog.
 */
#include "tolvane_app_shell/shell_texts.hpp"

#include "tolvane_app_ui/labels.hpp"

namespace tolvane_app_shell {

wenlo_kit::CatalogLanguage catalog_language(std::uint8_t language) {
  // The range check comes before the cast, so an out-of-range number becomes English.
  return language < wenlo_kit::kCatalogLanguageCount ? static_cast<wenlo_kit::CatalogLanguage>(language)
                                                     : wenlo_kit::CatalogLanguage::English;
}

wenlo_kit::TranslationCatalog shell_catalog(std::uint8_t language) {
  return tolvane_app_ui::app_catalog(catalog_language(language));
}

}  // namespace tolvane_app_shell
