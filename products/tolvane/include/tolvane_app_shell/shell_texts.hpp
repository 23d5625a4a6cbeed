#pragma once
// The shell's texts from the application catalog (English and nine overlays) and the view model's
// language byte as a catalog language.
#include <cstdint>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace tolvane_app_shell {

inline constexpr std::string_view kVersion = "0.1.12";
// The product's pages the about dialog links to.
inline constexpr std::string_view kWebsite = "https://www.ostrel-software.com/tolvane";
inline constexpr std::string_view kPrivacyPage = "https://www.ostrel-software.com/privacy";

wenlo_kit::CatalogLanguage catalog_language(std::uint8_t language);
// The application catalog for a language byte (a byte past the ten languages reads as English).
wenlo_kit::TranslationCatalog shell_catalog(std::uint8_t language);

// The symbols of the shell's untranslated texts (the notation legend, the shortcut keys), as a
// catalog whose characters the window bakes beside the application catalog's.
wenlo_kit::TranslationCatalog shell_symbol_glyphs();

// Looks keys up in one language.
struct Texts {
  wenlo_kit::TranslationCatalog catalog;
  explicit Texts(std::uint8_t language) : catalog(shell_catalog(language)) {}
  std::string_view operator()(std::string_view key) const { return wenlo_kit::translate(catalog, key); }
};

// The two Chinese interface languages.
constexpr bool is_chinese(std::uint8_t language) { return language == 1 || language == 2; }

}  // namespace tolvane_app_shell
