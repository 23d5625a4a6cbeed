/*
 * Maps the raw language number to a catalog language and hands out the shell's text catalogs.
 * shell_catalog goes through the same mapping as direct callers of catalog_language, so both agree
 * on the language for an out-of-range number.
 */
#include "tolvane_app_shell/shell_texts.hpp"

#include "tolvane_app_ui/labels.hpp"

namespace tolvane_app_shell {
namespace {

constexpr wenlo_kit::CatalogEntry kSymbols[] = {
    {"shell.symbols", "\xC3\x97 \xE2\x97\x87 \xE2\x97\x8F \xE2\x86\x90 \xE2\x86\x92 \xE2\x86\x91 \xE2\x86\x93 \xC2\xB1 \xC2\xB7 \xE2\x80\xA2 \xE2\x80\xA6"},
};

}  // namespace

wenlo_kit::CatalogLanguage catalog_language(std::uint8_t language) {
  // The range is tested before the cast, so no value outside the catalog's languages gets through.
  return language < wenlo_kit::kCatalogLanguageCount ? static_cast<wenlo_kit::CatalogLanguage>(language)
                                                     : wenlo_kit::CatalogLanguage::English;
}

wenlo_kit::TranslationCatalog shell_catalog(std::uint8_t language) {
  return tolvane_app_ui::app_catalog(catalog_language(language));
}

wenlo_kit::TranslationCatalog shell_symbol_glyphs() { return {kSymbols, {}, wenlo_kit::CatalogLanguage::English}; }

}  // namespace tolvane_app_shell
