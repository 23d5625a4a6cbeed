/*
 * Holds the application's text catalog, an English base with nine language overlays, and turns
 * drum pieces and articulations into translated labels. A label is found in two steps: the enum
 * value selects a key, and the key is looked up in the catalog for the language asked for.
 */
#include "tolvane_app_ui/labels.hpp"

#include <array>
#include <cstddef>

#include "app_catalog_tables.hpp"

namespace tolvane_app_ui {
namespace {

using wenlo_kit::CatalogLanguage;

// Position is the enum's numeric value, so a new piece needs its key at the matching index here
// and its code in kPieceCodes.
constexpr std::array<std::string_view, 10> kPieceKeys = {
    "kit.kick", "kit.snare", "kit.closed_hat", "kit.open_hat", "kit.pedal_hat",
    "kit.ride", "kit.crash", "kit.low_tom",    "kit.mid_tom",  "kit.high_tom"};
constexpr std::array<std::string_view, 7> kArticulationKeys = {"art.normal",    "art.ghost", "art.accent", "art.rimshot",
                                                               "art.sidestick", "art.bell",  "art.choke"};

const std::array<wenlo_kit::CatalogOverlay, 9> kOverlays{{
    {app_tables::kSimplifiedChinese, CatalogLanguage::SimplifiedChinese},
    {app_tables::kTraditionalChinese, CatalogLanguage::TraditionalChinese},
    {app_tables::kJapanese, CatalogLanguage::Japanese},
    {app_tables::kKorean, CatalogLanguage::Korean},
    {app_tables::kGerman, CatalogLanguage::German},
    {app_tables::kFrench, CatalogLanguage::French},
    {app_tables::kSpanish, CatalogLanguage::Spanish},
    {app_tables::kPortuguese, CatalogLanguage::Portuguese},
    {app_tables::kRussian, CatalogLanguage::Russian},
}};

}  // namespace

std::span<const wenlo_kit::CatalogEntry> app_catalog_base() { return app_tables::kEnglish; }
std::span<const wenlo_kit::CatalogOverlay> app_catalog_overlays() { return kOverlays; }
wenlo_kit::TranslationCatalog app_catalog(CatalogLanguage language) {
  return {app_tables::kEnglish, kOverlays, language};
}

namespace labels {

std::string_view kit_piece_label(CatalogLanguage language, score_core::DrumKitPiece piece) {
  const auto i = static_cast<std::size_t>(piece);
  // An unknown value takes the first key: piece 10 is past the last index, 9, and is labelled as
  // "kit.kick".
  return wenlo_kit::translate(app_catalog(language), kPieceKeys[i < kPieceKeys.size() ? i : 0]);
}

std::string_view articulation_label(CatalogLanguage language, score_core::DrumArticulation articulation) {
  const auto i = static_cast<std::size_t>(articulation);
  // Same fallback with seven keys: value 7 gives the label of "art.normal".
  return wenlo_kit::translate(app_catalog(language), kArticulationKeys[i < kArticulationKeys.size() ? i : 0]);
}

}  // namespace labels
}  // namespace tolvane_app_ui
