#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "imgui.h"
#include "wenlo_kit/components/search_field.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

// A harness with the kit's fonts registered and baked.
struct Registered {
  Harness h;
  Registered() {
    register_fonts(h.ctx());
    register_score_music_font(h.ctx());
    h.frame([](Ui&) {});
  }
  const ImFont* font(FontFamily family, float size) { return h.ctx().fonts().resolve({size, family}).font; }
  const FontLibrary& library() { return *h.ctx().fonts().library(); }
};

bool face_has(fonts::FontData data, char32_t c) {
  FT_Library ft = nullptr;
  FT_Init_FreeType(&ft);
  FT_Face face = nullptr;
  FT_New_Memory_Face(ft, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()), data.face_index, &face);
  const bool has = face != nullptr && FT_Get_Char_Index(face, c) != 0;
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return has;
}

// The first font file the baked font was made from.
const void* primary_data(const ImFont* font) { return font->ConfigData->FontData; }

}  // namespace

TEST(Fonts, FamiliesTryTheirFontsInOrder) {
  Registered r;
  using V = std::vector<std::string>;
  EXPECT_EQ(r.library().family(FontFamily::Proportional), (V{"wenlo-inter-regular", "DejaVu Sans", "wenlo-cjk"}));
  EXPECT_EQ(r.library().family(FontFamily::Monospace), (V{"DejaVu Sans Mono", "wenlo-cjk"}));
  EXPECT_EQ(r.library().family(FontFamily::Button),
            (V{"wenlo-inter-button", "wenlo-ui-fallback-DejaVu Sans", "wenlo-cjk"}));
  EXPECT_EQ(r.library().family(FontFamily::Emphasis),
            (V{"wenlo-inter-emphasis", "wenlo-ui-fallback-DejaVu Sans", "wenlo-cjk"}));
  EXPECT_EQ(r.library().family(FontFamily::Music), (V{"score-music"}));
}

TEST(Fonts, TextStylesUseTheKitWeights) {
  Registered r;
  const KitStyle& style = *r.h.ctx().style();
  EXPECT_EQ(style.font(TextStyle::Button).family, FontFamily::Button);
  EXPECT_EQ(style.font(TextStyle::Heading).family, FontFamily::Emphasis);
  EXPECT_EQ(style.font(TextStyle::Body).family, FontFamily::Proportional);
  for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
    EXPECT_EQ(r.h.ctx().styles().style_of(mode)->font(TextStyle::Button).family, FontFamily::Button);
  }
  EXPECT_EQ(primary_data(r.font(FontFamily::Button, 14)), fonts::with_variation_axes(500).bytes.data());
  EXPECT_EQ(primary_data(r.font(FontFamily::Emphasis, 18)), fonts::with_variation_axes(600).bytes.data());
  EXPECT_EQ(primary_data(r.font(FontFamily::Proportional, 14)), fonts::with_variation_axes(400).bytes.data());
  EXPECT_EQ(primary_data(r.font(FontFamily::Music, 24)), fonts::bravura_data().bytes.data());
}

TEST(Fonts, CjkNoteheadsAndDefaultFontGlyphsAreReachable) {
  Registered r;
  for (FontFamily f : {FontFamily::Proportional, FontFamily::Button, FontFamily::Emphasis}) {
    for (char32_t c : {U'关', U'闭', U'閉', U'じ', U'닫'}) {
      EXPECT_NE(r.font(f, 14)->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << int(f) << " " << int(c);
    }
  }
  EXPECT_NE(r.font(FontFamily::Music, 24)->FindGlyphNoFallback(0xE0A4), nullptr);
  // Music sizes name the em: a black notehead is a little over a staff space (a quarter em) wide.
  auto head = layout_text(r.h.ctx().fonts(), "\uE0A4", {40, FontFamily::Music}, Color32::white());
  EXPECT_NEAR(head->width(), 40 * 0.295f, 1.0f);
  EXPECT_TRUE(fonts::has_glyph(r.h.ctx().fonts(), FontFamily::Emphasis, U'閉'));
  // Only the catalogs' characters beyond the base scripts are baked: no Thai, no emoji.
  EXPECT_FALSE(fonts::has_glyph(r.h.ctx().fonts(), FontFamily::Proportional, U'\u0E01'));
  EXPECT_FALSE(fonts::has_glyph(r.h.ctx().fonts(), FontFamily::Proportional, U'\U0001F600'));
  // A character Inter lacks and DejaVu has reaches buttons and headings through the copies.
  const fonts::FontData medium = fonts::with_variation_axes(500);
  const FontSource* dejavu = r.library().find("DejaVu Sans");
  ASSERT_NE(dejavu, nullptr);
  char32_t only_dejavu = 0;
  for (char32_t c = 0x2000; c <= 0x206F && only_dejavu == 0; ++c) {
    if (!face_has(medium, c) && face_has({dejavu->bytes, 0}, c)) only_dejavu = c;
  }
  ASSERT_NE(only_dejavu, 0u);
  EXPECT_NE(r.font(FontFamily::Button, 14)->FindGlyphNoFallback(static_cast<ImWchar>(only_dejavu)), nullptr);
  EXPECT_NE(r.font(FontFamily::Emphasis, 18)->FindGlyphNoFallback(static_cast<ImWchar>(only_dejavu)), nullptr);
}

TEST(Fonts, AnApplicationCatalogBringsItsOwnCharacters) {
  static constexpr CatalogEntry base[] = {{"kit.closed_hat", "Closed hi-hat"}};
  static constexpr CatalogEntry chinese[] = {{"kit.closed_hat", "闭合踩镲"}};
  static constexpr CatalogOverlay overlays[] = {{chinese, CatalogLanguage::SimplifiedChinese}};
  for (bool added : {false, true}) {
    Harness h;
    register_fonts(h.ctx());
    if (added) fonts::add_catalog_glyphs(h.ctx(), {base, overlays, CatalogLanguage::English});
    h.frame([](Ui&) {});
    // Only the catalogs' CJK characters are baked: 踩 and 镲 are in no kit text.
    EXPECT_EQ(fonts::has_glyph(h.ctx().fonts(), FontFamily::Proportional, U'踩'), added);
    EXPECT_EQ(fonts::has_glyph(h.ctx().fonts(), FontFamily::Button, U'镲'), added);
  }
}

TEST(Fonts, AnUnbakedSizeDrawsScaledUntilTheNextRebuild) {
  Registered r;
  auto first = r.h.ctx().fonts().resolve({12.2f, FontFamily::Button});
  ASSERT_NE(first.font, nullptr);
  EXPECT_EQ(first.font->FontSize, 14.0f);  // the next larger baked size, scaled down
  EXPECT_EQ(first.size, 12.2f);
  r.h.frame([](Ui&) {});
  const ImFont* baked = r.h.ctx().fonts().resolve({12.2f, FontFamily::Button}).font;
  EXPECT_EQ(baked->FontSize, 13.0f);  // the atlas bakes whole pixels
  EXPECT_NE(baked->FindGlyphNoFallback(U'关'), nullptr);
  // Fonts baked earlier stay valid across the rebuild.
  EXPECT_EQ(r.h.ctx().fonts().resolve({14.0f, FontFamily::Button}).font, first.font);
}

TEST(Fonts, NamedFontIdTakesTheOverrideElseTheHeadingFamily) {
  Registered r;
  FontId plain, overridden;
  r.h.frame([&](Ui& root) {
    plain = fonts::named_font_id(root, 16);
    root.style_mut().override_font_id = FontId::monospace(11);
    overridden = fonts::named_font_id(root, 16);
  });
  EXPECT_EQ(plain, (FontId{16, FontFamily::Emphasis}));
  EXPECT_EQ(overridden, (FontId{16, FontFamily::Monospace}));
}

TEST(Fonts, OnlyFacesFreeTypeOpensAreUsable) {
  static const std::uint8_t otto[] = {'O', 'T', 'T', 'O', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(fonts::is_usable_face({otto, 0}));
  EXPECT_FALSE(fonts::is_usable_face({}));
  EXPECT_TRUE(fonts::is_usable_face(fonts::bravura_data()));
  EXPECT_FALSE(fonts::is_usable_face({fonts::bravura_data().bytes, 3}));  // no such face
  const fonts::FontData cjk = fonts::cjk_font_data();
  ASSERT_FALSE(cjk.bytes.empty());
  EXPECT_TRUE(fonts::is_usable_face(cjk));
}

// Names, titles and searches hold characters no catalog has: whatever a frame draws (a label in
// any UI family, or text typed into a field, which Dear ImGui draws) has its glyphs from the
// next frame on, which the kit asks for; a character no font has asks only once.
TEST(Fonts, TextDrawnWithNewCharactersHasThemFromTheNextFrame) {
  Registered r;
  const fonts::FontData cjk = fonts::cjk_font_data();
  ASSERT_FALSE(cjk.bytes.empty());
  struct Drawn {
    FontFamily family;
    const char* text;
    char32_t rare;  // in no catalog
  };
  const Drawn drawn[] = {
      {FontFamily::Proportional, "简体中文", U'简'},  // the language list names itself
      {FontFamily::Button, "龘.tolv", U'龘'},
      {FontFamily::Emphasis, "한국어 뷁", U'뷁'},
      {FontFamily::Monospace, "ヸ", U'ヸ'},
  };
  for (const Drawn& d : drawn) {
    ASSERT_TRUE(face_has(cjk, d.rare)) << d.text;
    ASSERT_FALSE(fonts::has_glyph(r.h.ctx().fonts(), d.family, d.rare)) << d.text;
  }
  const ImFont* before = r.font(FontFamily::Proportional, 14);
  std::string search;
  const auto ui = [&](Ui& root) {
    for (const Drawn& d : drawn) root.label(d.text, FontId{14, d.family});
    root.label("\uE800");  // a private-use character no UI font has
    search_field_ui(SearchField{.id_source = "find", .text = search, .placeholder = "Find"}, root);
  };
  r.h.frame(ui);
  EXPECT_TRUE(r.h.last().repaint());
  r.h.frame(ui);
  for (const Drawn& d : drawn) EXPECT_TRUE(fonts::has_glyph(r.h.ctx().fonts(), d.family, d.rare)) << d.text;
  EXPECT_EQ(r.font(FontFamily::Proportional, 14), before) << "a font handed out stays valid";
  EXPECT_FALSE(r.h.last().repaint()) << "nothing more to bake";

  ASSERT_FALSE(fonts::has_glyph(r.h.ctx().fonts(), FontFamily::Proportional, U'鑫'));
  r.h.click(r.h.last().access_labelled("Find")->rect.center());
  r.h.frames(2, ui);
  r.h.text("鑫");
  r.h.frames(3, ui);
  EXPECT_EQ(search, "鑫");
  EXPECT_TRUE(fonts::has_glyph(r.h.ctx().fonts(), FontFamily::Proportional, U'鑫'));
}
