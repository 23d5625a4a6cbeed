/*
 * Fills the context's font library and points the text styles at the kit's font families.
 * Everything goes through library_of, which creates the library with the toolkit defaults on first
 * use, so the registration functions can be called without a setup step. Candidate fonts from disk
 * and the CJK font are opened with FreeType before they are inserted. register_fonts does the main
 * work in a fixed order: kit fonts, fallbacks, style families, CJK, then the sizes to bake.
 */
#include "wenlo_kit/fonts/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

#include "imgui.h"

#include "font_core/cjk_font.hpp"
#include "font_core/font_file.hpp"
#include "wenlo_kit/i18n/dialog_texts.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"

namespace wenlo_kit {
namespace {

// Makes the library on first use, holding the toolkit's defaults, and teaches it the characters
// of the kit catalog and the dialog texts so every translation has its glyphs.
FontLibrary& library_of(Context& ctx) {
  FontSet& set = ctx.fonts();
  if (set.library() == nullptr) {
    FontLibrary& library = set.ensure_library();
    for (auto& [source, family] : fonts::toolkit_default_fonts()) {
      library.insert(std::move(source), {{family, FontPriority::Lowest}});
    }
    // These calls use the overload that takes the library; the Context one would come back into
    // library_of.
    fonts::add_catalog_glyphs(library, kit_catalog(CatalogLanguage::English));
    fonts::add_catalog_glyphs(library, dialog_texts_catalog());
  }
  return *set.library();
}

// The null owner means that the source only borrows its bytes, so they must outlive the library.
FontSource embedded(std::string name, fonts::FontData data) {
  return FontSource{std::move(name), data.bytes, data.face_index, nullptr, fonts::height_per_em(data)};
}

// The sizes the styles' text styles draw at are baked first.
void want_text_style_sizes(Context& ctx) {
  FontLibrary& library = library_of(ctx);
  for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
    for (const FontId& id : ctx.styles().style_of(mode)->text_styles) library.want(id.family, id.size);
  }
  ctx.fonts().mark_dirty();
}

}  // namespace

namespace fonts {

void add_catalog_glyphs(FontLibrary& library, const TranslationCatalog& catalog) {
  for (const CatalogEntry& e : catalog.base) library.add_glyph_text(e.text);
  for (const CatalogOverlay& overlay : catalog.overlays) {
    for (const CatalogEntry& e : overlay.entries) library.add_glyph_text(e.text);
  }
}

// Lets callers add the characters of their own catalog, creating the library if it does not exist
// yet.
void add_catalog_glyphs(Context& ctx, const TranslationCatalog& catalog) {
  add_catalog_glyphs(library_of(ctx), catalog);
}

FontData cjk_font_data() {
  const font_core::CjkFont& font = font_core::cjk_font();
  return {std::span<const std::uint8_t>(font.bytes), font.face_index};
}

namespace {

// Opens the face with FreeType and hands it to `use`; false when it does not open.
template <class F>
bool with_face(FontData data, F&& use) {
  // Empty data is turned away before FreeType is started, and counts as a face that does not open.
  if (data.bytes.empty()) return false;
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) return false;
  FT_Face face = nullptr;
  const bool opened = FT_New_Memory_Face(ft, data.bytes.data(), static_cast<FT_Long>(data.bytes.size()),
                                         static_cast<FT_Long>(data.face_index), &face) == 0;
  // FreeType reads straight from data.bytes and the face is released right after this call, so
  // `use` must not keep the face or pointers into it.
  if (opened) use(face);
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return opened;
}

}  // namespace

// Opening is not enough: a face with zero glyphs is refused too.
bool is_usable_face(FontData data) {
  bool has_glyphs = false;
  return with_face(data, [&](FT_Face face) { has_glyphs = face->num_glyphs > 0; }) && has_glyphs;
}

// The descender is normally negative, so subtracting it adds the depth below the baseline: 950 and
// -250 at 1000 units per em give 1.2. The result is 0 when the face does not open or has no units
// per em, as with bitmap-only fonts.
float height_per_em(FontData data) {
  float ratio = 0;
  with_face(data, [&](FT_Face face) {
    if (face->units_per_EM > 0) ratio = static_cast<float>(face->ascender - face->descender) / face->units_per_EM;
  });
  return ratio;
}

std::vector<std::pair<FontSource, FontFamily>> toolkit_default_fonts() {
  struct Default {
    const char* name;
    const char* file;
    FontFamily family;
  };
  static constexpr Default kDefaults[] = {
      {"DejaVu Sans", "DejaVuSans.ttf", FontFamily::Proportional},
      {"DejaVu Sans Mono", "DejaVuSansMono.ttf", FontFamily::Monospace},
  };
  std::vector<std::pair<FontSource, FontFamily>> out;
  for (const Default& d : kDefaults) {
    auto bytes = font_core::read_regular_file(std::filesystem::path(WENLO_DEFAULT_FONT_DIR) / d.file);
    // A missing or unreadable default is skipped, so the returned list may be shorter or even
    // empty.
    if (!bytes || !font_core::is_font_data(*bytes)) continue;
    // The shared vector travels with the source as its owner. The span points into that heap
    // vector, so it stays valid when the FontSource is moved.
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    FontSource source{d.name, std::span<const std::uint8_t>(*owned), 0, owned, height_per_em({*owned, 0})};
    if (!is_usable_face({source.bytes, 0})) continue;
    out.emplace_back(std::move(source), d.family);
  }
  return out;
}

void register_text_styles(KitStyle& style) {
  style.text_styles[static_cast<std::size_t>(TextStyle::Button)].family = FontFamily::Button;
  style.text_styles[static_cast<std::size_t>(TextStyle::Heading)].family = FontFamily::Emphasis;
}

void apply_text_style_families(Context& ctx) {
  for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
    // The style is copied, changed and set as a whole, so code still holding the old style object
    // does not see it change.
    auto copy = std::make_shared<KitStyle>(*ctx.styles().style_of(mode));
    register_text_styles(*copy);
    ctx.styles().set_style_of(mode, std::move(copy));
  }
}

// The size is always the caller's. Only the family is looked up: the override's if one is set,
// else that of the Heading style.
FontId named_font_id(const Ui& ui, float size) {
  const KitStyle& style = ui.style();
  if (style.override_font_id) return {size, style.override_font_id->family};
  return {size, style.font(TextStyle::Heading).family};
}

bool has_glyph(const FontSet& fonts, FontFamily family, char32_t c) {
  // Where ImWchar has 16 bits, the cast below would turn 0x1F600 into 0xF600 and test the wrong
  // character.
  if (c > 0xFFFF) return false;
  // The size only serves to get a font of the family. The lookup without fallback matters, since
  // the normal one would return a substitute glyph for a missing character.
  const ImFont* font = fonts.resolve({14.0f, family}).font;
  return font != nullptr && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

}  // namespace fonts

void register_fonts(Context& ctx) {
  FontLibrary& library = library_of(ctx);
  // What the toolkit's proportional family holds before the kit's fonts go in front of it.
  const std::vector<std::string> defaults = library.family(FontFamily::Proportional);
  library.insert(embedded("wenlo-inter-regular", fonts::with_variation_axes(400)),
                 {{FontFamily::Proportional, FontPriority::Highest}});
  library.insert(embedded("wenlo-inter-emphasis", fonts::with_variation_axes(600)),
                 {{FontFamily::Emphasis, FontPriority::Highest}});
  library.insert(embedded("wenlo-inter-button", fonts::with_variation_axes(500)),
                 {{FontFamily::Button, FontPriority::Highest}});
  // The two kit families fall back to the same fonts as the toolkit's proportional family.
  for (const std::string& name : defaults) {
    const FontSource* source = library.find(name);
    // The prefix test keeps the kit's own fonts out of the fallbacks when register_fonts runs
    // again and finds them in the family.
    if (source == nullptr || name.starts_with("wenlo-")) continue;
    // Copied before the insert, so the pointer into the library is not used after the library
    // changes. The new name keeps the copy apart from the original, which stays in the
    // proportional family.
    FontSource copy = *source;
    copy.name = "wenlo-ui-fallback-" + name;
    library.insert(std::move(copy),
                   {{FontFamily::Button, FontPriority::Lowest}, {FontFamily::Emphasis, FontPriority::Lowest}});
  }
  // Must run before want_text_style_sizes, which reads the families from the styles to know what
  // to bake.
  fonts::apply_text_style_families(ctx);
  register_cjk_font(ctx);
  want_text_style_sizes(ctx);
}

void register_score_music_font(Context& ctx) {
  FontLibrary& library = library_of(ctx);
  library.insert(embedded("score-music", fonts::bravura_data()), {{FontFamily::Music, FontPriority::Highest}});
  library.set_em_sized(FontFamily::Music);
  // One size ready from the first frame (a 6 px staff space); the score's own sizes follow as
  // it asks for them.
  ctx.fonts().resolve({24, FontFamily::Music});
  ctx.fonts().mark_dirty();
}

void register_cjk_font(Context& ctx) {
  const fonts::FontData data = fonts::cjk_font_data();
  // A face FreeType cannot open would fail the whole atlas build.
  if (!fonts::is_usable_face(data)) return;
  library_of(ctx).insert(embedded("wenlo-cjk", data), {{FontFamily::Proportional, FontPriority::Lowest},
                                                       {FontFamily::Monospace, FontPriority::Lowest},
                                                       {FontFamily::Button, FontPriority::Lowest},
                                                       {FontFamily::Emphasis, FontPriority::Lowest}});
  ctx.fonts().mark_dirty();
}

}  // namespace wenlo_kit
