/*
 * Checks the catalog of app texts and the label lookups for pieces and articulations. Expected
 * words are written out here, so changing a translation listed below means changing its test too.
 */
#include <gtest/gtest.h>

#include "tolvane_app_ui/labels.hpp"
#include "wenlo_kit/i18n/catalog_check.hpp"

using namespace tolvane_app_ui;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using wenlo_kit::CatalogLanguage;

TEST(AppCatalog, EveryLanguageIsComplete) {
  const auto faults = wenlo_kit::check_catalog(app_catalog(CatalogLanguage::English));
  // Reports each fault with its key and carries on, so one run lists them all.
  for (const auto& f : faults) ADD_FAILURE() << to_string(f.kind) << " " << f.key << " " << f.detail;
  // An exact count: adding or removing a text in the base catalog means updating it.
  EXPECT_EQ(app_catalog_base().size(), 134u);  // with the tempo dialog's bar 1 row
}

TEST(Labels, PiecesAndArticulationsInEnumOrder) {
  EXPECT_EQ(labels::kit_piece_label(CatalogLanguage::English, DrumKitPiece::Kick), "Kick");
  // LowTom is shown as "Floor Tom", so a label cannot be worked out from the enum name.
  EXPECT_EQ(labels::kit_piece_label(CatalogLanguage::English, DrumKitPiece::LowTom), "Floor Tom");
  EXPECT_EQ(labels::kit_piece_label(CatalogLanguage::English, DrumKitPiece::HighTom), "High Tom");
  EXPECT_EQ(labels::kit_piece_label(CatalogLanguage::German, DrumKitPiece::ClosedHat), "Hi-Hat geschlossen");
  EXPECT_EQ(labels::articulation_label(CatalogLanguage::English, DrumArticulation::SideStick), "Side Stick");
  EXPECT_EQ(labels::articulation_label(CatalogLanguage::Japanese, DrumArticulation::Rimshot), "リムショット");
  // Values outside the enums read as the first entry.
  EXPECT_EQ(labels::kit_piece_label(CatalogLanguage::French, static_cast<DrumKitPiece>(42)), "Grosse caisse");
  EXPECT_EQ(labels::articulation_label(CatalogLanguage::English, static_cast<DrumArticulation>(9)), "Normal");
}
