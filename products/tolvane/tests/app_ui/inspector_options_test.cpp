/*
 * Checks how kit pieces and articulations become entries of a select list. Labels are compared
 * with what the labels functions return for the same language, so wording can change without
 * touching these tests, while piece codes are spelled out.
 */
#include <gtest/gtest.h>

#include "tolvane_app_ui/inspector_options.hpp"
#include "tolvane_app_ui/labels.hpp"

using namespace tolvane_app_ui;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using wenlo_kit::CatalogLanguage;

TEST(InspectorOptions, PiecesCarryTheirCodesAndArticulationsNoDetail) {
  const DrumKitPiece pieces[] = {DrumKitPiece::Kick, DrumKitPiece::HighTom};
  const auto p = inspector::piece_select_options(pieces, CatalogLanguage::German);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].detail, "KD");
  EXPECT_EQ(p[1].detail, "HT");
  EXPECT_EQ(p[0].label, labels::kit_piece_label(CatalogLanguage::German, DrumKitPiece::Kick));
  EXPECT_EQ(p[1].label, labels::kit_piece_label(CatalogLanguage::German, DrumKitPiece::HighTom));
  // Each piece can be chosen and none has an icon; the code in detail is the only extra.
  for (const auto& o : p) {
    EXPECT_EQ(o.icon, wenlo_kit::kNoIcon);
    EXPECT_TRUE(o.enabled);
  }

  const DrumArticulation arts[] = {DrumArticulation::Normal, DrumArticulation::Choke};
  const auto a = inspector::articulation_select_options(arts, CatalogLanguage::English);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].label, "Normal");
  EXPECT_EQ(a[1].label, labels::articulation_label(CatalogLanguage::English, DrumArticulation::Choke));
  EXPECT_FALSE(a[0].detail.has_value());
  EXPECT_FALSE(a[1].detail.has_value());

  // An empty input gives an empty list, with no placeholder entry.
  EXPECT_TRUE(inspector::piece_select_options({}, CatalogLanguage::English).empty());
  EXPECT_TRUE(inspector::articulation_select_options({}, CatalogLanguage::English).empty());
}

TEST(InspectorOptions, EveryPieceHasItsCode) {
  const char* codes[] = {"KD", "SD", "HH", "OH", "PH", "RD", "CR", "LT", "MT", "HT"};
  // The table is in enum order, so reordering the pieces breaks it: value 3 must give "OH".
  for (std::uint8_t i = 0; i < 10; ++i) EXPECT_EQ(kit_piece_code(static_cast<DrumKitPiece>(i)), codes[i]);
  // The first value past the ten pieces falls back to the first code.
  EXPECT_EQ(kit_piece_code(static_cast<DrumKitPiece>(10)), "KD");
}
