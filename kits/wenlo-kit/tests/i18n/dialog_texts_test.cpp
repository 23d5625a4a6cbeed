/*
 * Checks the dialog texts from three sides: as numbered entries compared between languages, as
 * English entries held to fixed numbers, and as named fields read through a context. The first
 * test guards the translations, the second guards the order of the entries. The last shows that a
 * change of language reaches the next lookup on the same context.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "wenlo_kit/i18n/catalog_check.hpp"
#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/i18n/language.hpp"

using namespace wenlo_kit;

TEST(DialogTexts, EveryLanguageHasAllSixtyNineWithTheirPlaceholders) {
  const auto english = dialog_texts(CatalogLanguage::English).entries();
  for (CatalogLanguage l : kCatalogLanguages) {
    const auto texts = dialog_texts(l).entries();
    ASSERT_EQ(texts.size(), 69u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_FALSE(texts[i].empty()) << language_tag(l) << " entry " << i;
      // Names come back sorted and without repeats, so a translation may reorder its placeholders
      // but may not drop, rename or add one.
      EXPECT_EQ(placeholder_names(texts[i]), placeholder_names(english[i])) << language_tag(l) << " entry " << i;
    }
    // A language is not English left in place: most entries read differently.
    if (l != CatalogLanguage::English) {
      std::size_t same = 0;
      // Each equal pair adds one; up to seven texts may read as in English.
      for (std::size_t i = 0; i < texts.size(); ++i) same += texts[i] == english[i];
      EXPECT_LT(same, 8u) << language_tag(l);
    }
  }
  // Each fault is its own failure, so one run lists them all.
  for (const auto& fault : check_catalog(dialog_texts_catalog())) {
    ADD_FAILURE() << to_string(fault.kind) << " " << language_tag(fault.language) << " " << fault.key << ": "
                  << fault.detail;
  }
}

TEST(DialogTexts, TheEntriesTheDialogsNameByNumber) {
  const auto e = dialog_texts(CatalogLanguage::English).entries();
  // Swapping two entries in every language would keep the count at 69 and the placeholders
  // matched, so only fixed numbers like these notice it.
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, "Close"},          {8, "Clear"},          {14, "About {product}"},
      {18, "Official Direct Release"},             {28, "Save changes before switching to “{target}”?"},
      {38, "RECENT"},        {44, "Keyboard Shortcuts"},                {47, "No shortcuts match “{query}”."},
      {50, "Working…"},      {65, "Type “{token}” to confirm"},         {68, "Copy Diagnostics"},
  };
  for (const auto& [i, text] : cases) EXPECT_EQ(e[i], text) << i;
  const auto placeholders = [&](std::size_t i) { return placeholder_names(e[i]); };
  EXPECT_EQ(placeholders(25), std::vector<std::string>{"product"});
  EXPECT_EQ(placeholders(56), std::vector<std::string>{"max"});
}

TEST(DialogTexts, FollowTheActiveLanguage) {
  Context ctx;
  EXPECT_EQ(dialog_texts(ctx).close, "Close");
  i18n::window::set_language(ctx, CatalogLanguage::German);
  EXPECT_EQ(dialog_texts(ctx).close, "Schließen");
  EXPECT_EQ(dialog_texts(ctx).no_shortcuts_match, "Keine Tastenkürzel passen zu „{query}“.");
  i18n::window::set_language(ctx, CatalogLanguage::Japanese);
  EXPECT_EQ(dialog_texts(ctx).start_blank, "空白から始める");
}
