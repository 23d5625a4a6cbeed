/*
 * Joins the per-language tables into one catalog, with English as the base and the nine other
 * languages as overlays. kit_catalog only pairs these static tables with a language; the search
 * itself happens in translate, which kit_translate calls with that pairing.
 */
#include "wenlo_kit/i18n/kit_catalog.hpp"

#include "kit_catalog_tables.hpp"

namespace wenlo_kit {
namespace {

using namespace kit_tables;

// English has no row here, since translate goes straight to the base table for it.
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

std::span<const CatalogEntry> kit_catalog_base() { return kEnglish; }
std::span<const CatalogOverlay> kit_catalog_overlays() { return kOverlays; }

TranslationCatalog kit_catalog(CatalogLanguage language) { return {kEnglish, kOverlays, language}; }

namespace i18n {

std::string_view kit_translate(CatalogLanguage language, std::string_view key) {
  return translate(kit_catalog(language), key);
}

}  // namespace i18n
}  // namespace wenlo_kit
