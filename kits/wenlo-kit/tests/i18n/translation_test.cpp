/*
 * Checks the kit's own catalog, then the lookup and the checker on small catalogs made for the
 * purpose. A catalog is an English base, overlays for other languages, and the language to read.
 * Lookup goes from the overlay to the base to the key itself, which hides gaps from the user; the
 * checker is what brings those gaps to light.
 */
#include <gtest/gtest.h>

#include <array>

#include "wenlo_kit/i18n/catalog_check.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"

using namespace wenlo_kit;

TEST(KitCatalog, TheTwoRowsEveryLanguageSpells) {
  // Both arrays follow the order of kCatalogLanguages and are read by its index, so a language
  // added or moved there needs the same change here.
  const std::array<std::string_view, 10> close{"Close", "关闭", "關閉", "閉じる", "닫기",
                                               "Schließen", "Fermer", "Cerrar", "Fechar", "Закрыть"};
  const std::array<std::string_view, 10> summary{
      "{start}–{end} of {total}", "第 {start}–{end} 项，共 {total} 项", "第 {start}–{end} 項，共 {total} 項",
      "{total} 件中 {start}–{end} 件", "전체 {total}개 중 {start}–{end}개", "{start}–{end} von {total}",
      "{start}–{end} sur {total}", "{start}–{end} de {total}", "{start}–{end} de {total}",
      "{start}–{end} из {total}"};
  for (std::size_t i = 0; i < kCatalogLanguages.size(); ++i) {
    const CatalogLanguage l = kCatalogLanguages[i];
    // The two rows also take two routes: the kit's shortcut by language, and the general lookup on
    // a catalog set to that language.
    EXPECT_EQ(i18n::kit_translate(l, "window.close"), close[i]) << language_tag(l);
    EXPECT_EQ(translate(kit_catalog(l), "page.summary"), summary[i]) << language_tag(l);
  }
}

TEST(KitCatalog, EveryOverlayIsCompleteAndConsistent) {
  EXPECT_EQ(kit_catalog_base().size(), 119u);
  // One overlay for each language but English, which is the base.
  EXPECT_EQ(kit_catalog_overlays().size(), 9u);
  // The language given here does not narrow the check; faults are reported for the overlays of all
  // languages.
  for (const auto& fault : check_catalog(kit_catalog(CatalogLanguage::English))) {
    ADD_FAILURE() << to_string(fault.kind) << " " << language_tag(fault.language) << " " << fault.key << ": "
                  << fault.detail;
  }
}

TEST(Translate, FallsBackToEnglishThenToTheKey) {
  static constexpr CatalogEntry base[] = {{"a.one", "One"}, {"a.two", "Two"}, {"a.three", "Three"}};
  // German has an empty a.two and no a.three. The second German overlay below does have a.three,
  // so "Trois" would show that lookup had gone on to it.
  static constexpr CatalogEntry german[] = {{"a.one", "Eins"}, {"a.two", ""}};
  static constexpr CatalogEntry french[] = {{"a.one", "Un"}, {"a.three", "Trois"}};
  static constexpr CatalogOverlay overlays[] = {{german, CatalogLanguage::German},
                                                {french, CatalogLanguage::French},
                                                {french, CatalogLanguage::German}};
  const TranslationCatalog de{base, overlays, CatalogLanguage::German};
  EXPECT_EQ(translate(de, "a.one"), "Eins");
  EXPECT_EQ(translate(de, "a.two"), "");  // an overlay's entry wins even when empty
  // Only the first German overlay is consulted.
  EXPECT_EQ(translate(de, "a.three"), "Three");
  EXPECT_EQ(translate(de, "a.four"), "a.four");
  EXPECT_EQ(translate(de, "A.ONE"), "A.ONE");  // case-sensitive
  // A language without an overlay reads the base directly.
  EXPECT_EQ(translate({base, overlays, CatalogLanguage::Russian}, "a.one"), "One");
  EXPECT_EQ(translate({base, overlays, CatalogLanguage::English}, "a.one"), "One");
  EXPECT_EQ(translate({base, {}, CatalogLanguage::German}, "a.two"), "Two");
}

TEST(CatalogCheck, ReportsMissingEmptyPlaceholderAndGlyphFaults) {
  static constexpr CatalogEntry base[] = {{"k.a", "{count} items"}, {"k.b", "Open"}};
  // Three faults in two rows: {n} where the base has {count}, an ü that the glyph test refuses,
  // and no k.b.
  static constexpr CatalogEntry bad[] = {{"k.a", "{n} Stück"}, {"k.c", ""}};
  static constexpr CatalogEntry empty[] = {{"k.a", "{count} x"}, {"k.b", ""}};
  static constexpr CatalogOverlay overlays[] = {{bad, CatalogLanguage::German}, {empty, CatalogLanguage::French}};
  // The second argument says which characters can be drawn; here it plays a font that lacks only
  // ü.
  const auto faults = check_catalog({base, overlays, CatalogLanguage::English},
                                    [](char32_t c) { return c != U'ü'; });
  // Counts by kind and language, so the order of the faults is left open, and so is whether the
  // stray, empty k.c brings one of its own.
  auto count = [&](CatalogFaultKind kind, CatalogLanguage language) {
    return std::count_if(faults.begin(), faults.end(),
                         [&](const CatalogFault& f) { return f.kind == kind && f.language == language; });
  };
  EXPECT_EQ(count(CatalogFaultKind::Placeholder, CatalogLanguage::German), 1);
  EXPECT_EQ(count(CatalogFaultKind::Glyph, CatalogLanguage::German), 1);
  EXPECT_EQ(count(CatalogFaultKind::Missing, CatalogLanguage::German), 1);  // k.c where k.b belongs
  EXPECT_EQ(count(CatalogFaultKind::Empty, CatalogLanguage::French), 1);
  EXPECT_EQ(count(CatalogFaultKind::Missing, CatalogLanguage::Japanese), 1);  // no overlay at all
}

TEST(CatalogCheck, DecodesUtf8AndFlagsBrokenSequences) {
  // Characters of one, two and three bytes in a row.
  EXPECT_EQ(decode_utf8("a\u00e9\u5173"), (std::vector<char32_t>{U'a', U'\u00e9', U'\u5173'}));
  // A lead byte that promises a second one, cut off by the end of the text, gives one replacement
  // character.
  EXPECT_EQ(decode_utf8("\xc3"), (std::vector<char32_t>{0xFFFD}));
  // Together the bytes would spell "/" in two bytes instead of one. Each is replaced on its own,
  // so two come out.
  EXPECT_EQ(decode_utf8("\xc0\xaf"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));  // overlong
  // Sorted and without repeats, which lets the checks compare placeholders whatever the word order
  // of a language.
  EXPECT_EQ(placeholder_names("{b} {a} {b}"), (std::vector<std::string>{"a", "b"}));
}
