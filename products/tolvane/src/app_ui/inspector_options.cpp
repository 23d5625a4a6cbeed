/*
 * Builds the option lists for choosing a drum piece or an articulation, one option for each input
 * value and in the same order. Labels come translated from the labels functions, while the short
 * piece codes are the same in every language.
 */
#include "tolvane_app_ui/inspector_options.hpp"

#include <array>
#include <cstddef>

#include "tolvane_app_ui/labels.hpp"

namespace tolvane_app_ui {
namespace {

// Indexed by the enum's numeric value, as is kPieceKeys in labels.cpp, so both tables must keep
// the same order.
constexpr std::array<std::string_view, 10> kPieceCodes = {"KD", "SD", "HH", "OH", "PH",
                                                          "RD", "CR", "LT", "MT", "HT"};

}  // namespace

std::string_view kit_piece_code(score_core::DrumKitPiece piece) {
  const auto i = static_cast<std::size_t>(piece);
  // A value past the table falls back to the first entry: 10 gives "KD" instead of reading out of
  // bounds.
  return kPieceCodes[i < kPieceCodes.size() ? i : 0];
}

namespace inspector {

std::vector<wenlo_kit::SelectOption> piece_select_options(std::span<const score_core::DrumKitPiece> pieces,
                                                          wenlo_kit::CatalogLanguage language) {
  std::vector<wenlo_kit::SelectOption> out;
  out.reserve(pieces.size());
  for (const auto piece : pieces) {
    out.push_back({.detail = kit_piece_code(piece),
                   .label = labels::kit_piece_label(language, piece),
                   .icon = wenlo_kit::kNoIcon,
                   .enabled = true});
  }
  return out;
}

std::vector<wenlo_kit::SelectOption> articulation_select_options(
    std::span<const score_core::DrumArticulation> articulations, wenlo_kit::CatalogLanguage language) {
  std::vector<wenlo_kit::SelectOption> out;
  out.reserve(articulations.size());
  for (const auto articulation : articulations) {
    // Articulations have no short code, so detail stays unset.
    out.push_back({.detail = std::nullopt,
                   .label = labels::articulation_label(language, articulation),
                   .icon = wenlo_kit::kNoIcon,
                   .enabled = true});
  }
  return out;
}

}  // namespace inspector
}  // namespace tolvane_app_ui
