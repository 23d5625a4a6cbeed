#pragma once
// The hit inspector's option lists: kit pieces (with their two-letter codes as second lines)
// and articulations, in the application's language.
#include <span>
#include <string_view>
#include <vector>

#include "score_core/drum_kinds.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace tolvane_app_ui {

// "KD", "SD", "HH" … "HT"; a value outside the enum reads as the kick.
std::string_view kit_piece_code(score_core::DrumKitPiece piece);

namespace inspector {

std::vector<wenlo_kit::SelectOption> piece_select_options(std::span<const score_core::DrumKitPiece> pieces,
                                                          wenlo_kit::CatalogLanguage language);
std::vector<wenlo_kit::SelectOption> articulation_select_options(
    std::span<const score_core::DrumArticulation> articulations, wenlo_kit::CatalogLanguage language);

}  // namespace inspector
}  // namespace tolvane_app_ui
