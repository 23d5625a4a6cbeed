/*
 * Joins the English base table and nine language overlays into the catalog that app_text searches
 * for a key.
 */
#include "tolvane_views/app_catalog.hpp"

#include "app_catalog_tables.hpp"

namespace tolvane_views {
namespace {

using namespace app_tables;
using wenlo_kit::CatalogLanguage;
using wenlo_kit::CatalogOverlay;

// Each table is paired with its language explicitly. English has no entry because it is the base.
const std::array<CatalogOverlay, 9> kOverlays{{
    {kSimplifiedChinese, CatalogLanguage::SimplifiedChinese},
    {kTraditionalChinese, CatalogLanguage::TraditionalChinese},
    {kJapanese, CatalogLanguage::Japanese},
    {kKorean, CatalogLanguage::Korean},
    {kGerman, CatalogLanguage::German},
    {kFrench, CatalogLanguage::French},
    {kSpanish, CatalogLanguage::Spanish},
    {kPortuguese, CatalogLanguage::Portuguese},
    {kRussian, CatalogLanguage::Russian},
}};

}  // namespace

// The span refers to a static table, so callers may keep it.
std::span<const CatalogEntry> app_catalog_base() { return kEnglish; }
std::span<const CatalogOverlay> app_catalog_overlays() { return kOverlays; }

wenlo_kit::TranslationCatalog app_catalog(std::uint8_t language) {
  // A language number at or above the count selects English instead of being cast to an invalid
  // enum value.
  const auto lang = language < wenlo_kit::kCatalogLanguageCount ? static_cast<CatalogLanguage>(language)
                                                                 : CatalogLanguage::English;
  return {kEnglish, kOverlays, lang};
}

std::string_view app_text(std::uint8_t language, std::string_view key) {
  return wenlo_kit::translate(app_catalog(language), key);
}

}  // namespace tolvane_views
