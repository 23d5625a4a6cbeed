/*
 * Picks a baked ImGui font for a requested family and size, then breaks text into rows and
 * measures them. layout_text resolves the font once, splits at newlines, wraps if asked, and
 * passes each piece to add_row, which adds up advances and ink bounds. Sizes and glyphs that the
 * atlas may lack are reported to the font library during layout, and dirty_ records that it has
 * something new to bake. The current layout goes on with the fonts at hand.
 */
#include "wenlo_kit/paint/text_layout.hpp"

#include <cmath>
#include <utility>

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/paint/font_library.hpp"

namespace wenlo_kit {

void FontSet::add(FontFamily family, ImFont* font) {
  if (font != nullptr) baked_.push_back(Baked{family, font});
}

// The library is created on first use. Until then rebuild, release_fonts and the want calls do
// nothing.
FontLibrary& FontSet::ensure_library() {
  if (library_ == nullptr) library_ = std::make_shared<FontLibrary>();
  return *library_;
}

void FontSet::rebuild() {
  if (library_ == nullptr || atlas_ == nullptr) return;
  library_->bake(*atlas_, *this);
}

void FontSet::release_fonts() {
  if (library_ != nullptr && atlas_ != nullptr) library_->release(*atlas_);
}

void FontSet::clear_family(FontFamily family) {
  std::erase_if(baked_, [&](const Baked& b) { return b.family == family; });
}

void FontSet::want_glyph(char32_t c) const {
  if (library_ != nullptr && library_->add_glyph(c)) dirty_ = true;
}

void FontSet::want_glyphs(std::string_view text) const {
  if (library_ != nullptr && library_->add_glyph_text(text)) dirty_ = true;
}

FontSet::Resolved FontSet::resolve(const FontId& id) const {
  // A NaN, infinite, zero or negative size becomes 14, so the scale computed from it stays usable.
  float size = std::isfinite(id.size) && id.size > 0.0f ? id.size : 14.0f;
  if (library_ != nullptr) size *= library_->size_factor(id.family);
  // Takes the smallest baked font that is at least the wanted size, since scaling down looks
  // better than scaling up, and otherwise the largest. With 14, 20 and 28 baked, size 16 gets 20
  // and size 40 gets 28.
  auto pick = [&](FontFamily family) -> const ImFont* {
    const ImFont* larger = nullptr;
    const ImFont* largest = nullptr;
    for (const auto& b : baked_) {
      if (b.family != family) continue;
      if (largest == nullptr || b.font->FontSize > largest->FontSize) largest = b.font;
      if (b.font->FontSize >= size && (larger == nullptr || b.font->FontSize < larger->FontSize)) larger = b.font;
    }
    return larger != nullptr ? larger : largest;
  };
  const ImFont* font = pick(id.family);
  // The size is requested even when pick found a font, because that font may be a scaled stand-by.
  // The request comes after the pick and does not change this result.
  if (library_ != nullptr && library_->want(id.family, size)) dirty_ = true;
  // Fallbacks run from the proportional family to the first atlas font. With neither, the font
  // stays null and layout_text returns a layout without rows.
  if (font == nullptr && id.family != FontFamily::Proportional) font = pick(FontFamily::Proportional);
  if (font == nullptr && atlas_ != nullptr && !atlas_->Fonts.empty()) font = atlas_->Fonts[0];
  return Resolved{font, size};
}

namespace {

// The vertical place comes from the rows already in out, so rows must be added from top to bottom.
// At line height 20 the third row spans 40 to 60 and the total height becomes 60.
void add_row(TextLayout& out, const FontSet& fonts, const ImFont& font, float scale, float line_height,
             const char* base, const char* begin, const char* end) {
  TextRow row;
  row.begin = static_cast<std::uint32_t>(begin - base);
  row.end = static_cast<std::uint32_t>(end - base);
  const float top = static_cast<float>(out.rows.size()) * line_height;
  float x = 0.0f;
  Rect ink = Rect::nothing();
  for (const char* s = begin; s < end;) {
    unsigned int c = 0;
    s += ImTextCharFromUtf8(&c, s, end);
    if (c == 0) break;
    // Code points above 0xFFFF count as missing, since a 16-bit ImWchar would cut 0x1F600 down to
    // 0xF600 and find an unrelated glyph. The lookup without fallback is what lets a missing glyph
    // be noticed and requested.
    const ImFontGlyph* glyph = c <= 0xFFFF ? font.FindGlyphNoFallback(static_cast<ImWchar>(c)) : nullptr;
    if (glyph == nullptr) {
      fonts.want_glyph(c);
      glyph = font.FallbackGlyph;
    }
    if (glyph == nullptr) continue;
    // Blank glyphs such as a space move x forward but add no ink.
    if (glyph->Visible) {
      ink = ink.union_with(Rect{{x + glyph->X0 * scale, top + glyph->Y0 * scale},
                                {x + glyph->X1 * scale, top + glyph->Y1 * scale}});
    }
    x += glyph->AdvanceX * scale;
  }
  row.rect = Rect{{0.0f, top}, {x, top + line_height}};
  row.ink = ink;
  out.size.x = std::max(out.size.x, x);
  out.size.y = top + line_height;
  // A row of blanks has no positive ink rect and must not enter the union.
  if (ink.is_positive()) out.ink = out.ink.union_with(ink);
  out.rows.push_back(row);
}

}  // namespace

std::shared_ptr<const TextLayout> layout_text(const FontSet& fonts, std::string text, FontId font, Color32 color,
                                              float wrap_width) {
  auto out = std::make_shared<TextLayout>();
  out->text = std::move(text);
  out->font = font;
  out->color = color;
  out->wrap_width = wrap_width;
  const auto resolved = fonts.resolve(font);
  out->im_font = resolved.font;
  out->draw_size = resolved.size;
  if (resolved.font == nullptr) return out;
  const ImFont& f = *resolved.font;
  // A font baked at 20 and drawn at 16 gives 0.8, which then applies to glyph boxes, advances and
  // the ascent.
  const float scale = resolved.size / f.FontSize;
  const float line_height = resolved.size;
  out->ascent = f.Ascent * scale;
  const bool wrap = std::isfinite(wrap_width) && wrap_width > 0.0f;
  // These pointers are taken after the text has moved into the layout, so the row offsets refer to
  // the string the layout keeps.
  const char* base = out->text.data();
  const char* end = base + out->text.size();
  const char* s = base;
  // Empty text gives one empty row and a trailing newline adds one more: "a\n" yields two rows.
  while (true) {
    const char* line_end = s;
    while (line_end < end && *line_end != '\n') ++line_end;
    if (!wrap) {
      add_row(*out, fonts, f, scale, line_height, base, s, line_end);
    } else {
      const char* row = s;
      // The body runs at least once, so an empty line still gets its row when wrapping is on.
      do {
        const char* cut = f.CalcWordWrapPositionA(scale, row, line_end, wrap_width);
        if (cut == row && row < line_end) ++cut;  // a single glyph wider than the wrap width
        add_row(*out, fonts, f, scale, line_height, base, row, cut);
        row = cut;
        while (row < line_end && (*row == ' ' || *row == '\t')) ++row;  // spaces at a wrap vanish
      } while (row < line_end);
    }
    if (line_end >= end) break;
    s = line_end + 1;
  }
  return out;
}

}  // namespace wenlo_kit
