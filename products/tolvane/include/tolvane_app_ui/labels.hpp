#pragma once
// The application's display names of kit pieces and articulations in the ten languages.
#include <span>
#include <string_view>

#include "score_core/drum_kinds.hpp"
#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace tolvane_app_ui {

// The application's catalog: English and one overlay per other language. The application
// hands it to the font setup so its characters are baked.
std::span<const wenlo_kit::CatalogEntry> app_catalog_base();
std::span<const wenlo_kit::CatalogOverlay> app_catalog_overlays();
wenlo_kit::TranslationCatalog app_catalog(wenlo_kit::CatalogLanguage language);

namespace labels {

// "kit.kick" … "kit.high_tom"; a value outside the enum reads as the kick.
std::string_view kit_piece_label(wenlo_kit::CatalogLanguage language, score_core::DrumKitPiece piece);
// "art.normal" … "art.choke"; a value outside the enum reads as normal.
std::string_view articulation_label(wenlo_kit::CatalogLanguage language, score_core::DrumArticulation articulation);

}  // namespace labels
}  // namespace tolvane_app_ui
