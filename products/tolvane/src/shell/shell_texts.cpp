#include "tolvane_app_shell/shell_texts.hpp"

#include "shell_catalog_tables.hpp"

namespace tolvane_app_shell {
namespace {

using wenlo_kit::CatalogLanguage;
using wenlo_kit::CatalogOverlay;
namespace t = shell_tables;

const std::array<CatalogOverlay, 9> kOverlays{{
    {t::kSimplifiedChinese, CatalogLanguage::SimplifiedChinese},
    {t::kTraditionalChinese, CatalogLanguage::TraditionalChinese},
    {t::kJapanese, CatalogLanguage::Japanese},
    {t::kKorean, CatalogLanguage::Korean},
    {t::kGerman, CatalogLanguage::German},
    {t::kFrench, CatalogLanguage::French},
    {t::kSpanish, CatalogLanguage::Spanish},
    {t::kPortuguese, CatalogLanguage::Portuguese},
    {t::kRussian, CatalogLanguage::Russian},
}};

}  // namespace

CatalogLanguage catalog_language(std::uint8_t language) {
  return language < wenlo_kit::kCatalogLanguageCount ? static_cast<CatalogLanguage>(language) : CatalogLanguage::English;
}

wenlo_kit::TranslationCatalog shell_catalog(std::uint8_t language) {
  return {t::kEnglish, kOverlays, catalog_language(language)};
}

}  // namespace tolvane_app_shell
