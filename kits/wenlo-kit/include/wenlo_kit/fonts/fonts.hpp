#pragma once
// Registering the kit's fonts with the toolkit and pointing its text styles at them.
#include "wenlo_kit/fonts/font_data.hpp"
#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/paint/font_library.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// Inter (regular for body text, semibold for "wenlo-emphasis", medium for "wenlo-button"), the
// toolkit's default fonts behind the two kit families, then the CJK fallback behind all four.
void register_fonts(Context& ctx);
// Bravura as the family "score-music".
void register_score_music_font(Context& ctx);
// The CJK fallback, last in every UI family; an empty or unusable font is left out.
void register_cjk_font(Context& ctx);

namespace fonts {

// Bakes the characters of every text of the catalog, in every language, into the UI families
// (the kit's own catalog is added by register_fonts). Any other text gets its characters in the
// frame after it is first drawn; a catalog added before the first frame draws whole from it.
void add_catalog_glyphs(Context& ctx, const TranslationCatalog& catalog);
void add_catalog_glyphs(FontLibrary& library, const TranslationCatalog& catalog);

// The CJK fallback's face (empty when none was found).
FontData cjk_font_data();
// Whether FreeType can open the face.
bool is_usable_face(FontData data);
// (ascender − descender) / em of the face, 0 when it does not open.
float height_per_em(FontData data);
// The toolkit's own defaults: DejaVu Sans for proportional text, DejaVu Sans Mono for monospace.
std::vector<std::pair<FontSource, FontFamily>> toolkit_default_fonts();

// Button text in "wenlo-button" and Heading text in "wenlo-emphasis", sizes kept.
void register_text_styles(KitStyle& style);
// register_text_styles on both the dark and the light style.
void apply_text_style_families(Context& ctx);
// A font of this size in the ui's override family, else its Heading family.
FontId named_font_id(const Ui& ui, float size);

// Whether the family's baked fonts (after a rebuild) draw the character itself, not a stand-in.
bool has_glyph(const FontSet& fonts, FontFamily family, char32_t c);

}  // namespace fonts
}  // namespace wenlo_kit
