#pragma once
// Fonts by family and size, and laid-out text ("galleys") with their logical and ink bounds.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wenlo_kit/core/color.hpp"
#include "wenlo_kit/core/geometry.hpp"

struct ImFont;
struct ImFontAtlas;

namespace wenlo_kit {

class FontLibrary;

// Proportional and Monospace are the toolkit's families; Music is "score-music", Button
// "wenlo-button" and Emphasis "wenlo-emphasis".
enum class FontFamily : std::uint8_t { Proportional, Monospace, Music, Button, Emphasis };
inline constexpr std::size_t kFontFamilyCount = 5;

struct FontId {
  float size = 14.0f;
  FontFamily family = FontFamily::Proportional;
  constexpr bool operator==(const FontId&) const = default;
  static constexpr FontId proportional(float size) { return {size, FontFamily::Proportional}; }
  static constexpr FontId monospace(float size) { return {size, FontFamily::Monospace}; }
};

// The atlas fonts each family draws with. A size that was not baked draws the nearest larger
// baked font scaled (the largest one when none is larger), so every size works before a rebuild.
class FontSet {
public:
  explicit FontSet(ImFontAtlas* atlas) : atlas_(atlas) {}
  ImFontAtlas* atlas() const { return atlas_; }

  // Adds a baked font of this family at its pixel size (fonts live in the atlas).
  void add(FontFamily family, ImFont* font);
  void clear_family(FontFamily family);
  struct Resolved {
    const ImFont* font = nullptr;
    float size = 0.0f;
  };
  // The font for this id: its family's, else the proportional family's, else the atlas default.
  Resolved resolve(const FontId& id) const;
  // Raised by whoever added fonts; the host rebuilds the atlas and its texture before the next frame.
  void mark_dirty() { dirty_ = true; }
  bool take_dirty() { return std::exchange(dirty_, false); }
  bool dirty() const { return dirty_; }
  // Text drawn with characters the atlas lacks: they are baked at the next rebuild (a font that
  // has none of them draws its stand-in).
  void want_glyph(char32_t c) const;
  void want_glyphs(std::string_view text) const;

  // The registered font families (nothing until fonts are registered). With a library, a
  // size resolve() finds unbaked is baked at the next rebuild.
  FontLibrary* library() const { return library_.get(); }
  FontLibrary& ensure_library();
  // Before the atlas is built again: the library bakes every wanted (family, size) it lacks.
  void rebuild();
  // Before the atlas goes away: it gives the library's font files back.
  void release_fonts();

private:
  struct Baked {
    FontFamily family;
    ImFont* font;
  };
  ImFontAtlas* atlas_;
  std::vector<Baked> baked_;
  std::shared_ptr<FontLibrary> library_;
  mutable bool dirty_ = false;
};

struct TextRow {
  std::uint32_t begin = 0;  // byte range of the text shown on this row
  std::uint32_t end = 0;
  Rect rect;  // logical box, relative to the layout's top-left
  Rect ink;   // painted glyph pixels, relative; nothing() for a row of spaces
};

struct TextLayout {
  std::string text;
  FontId font;
  Color32 color;
  float wrap_width = std::numeric_limits<float>::infinity();
  std::vector<TextRow> rows;
  Vec2 size;                  // width of the widest row, height of all rows
  Rect ink = Rect::nothing(); // union of the rows' ink
  const ImFont* im_font = nullptr;
  float draw_size = 0.0f;     // pixel size the glyphs are drawn at
  float ascent = 0.0f;        // from a row's top down to its baseline

  Rect rect() const { return Rect{{}, size}; }
  float width() const { return size.x; }
  float height() const { return size.y; }
  bool has_ink() const { return ink.is_positive(); }
};

// Lays text out in a font, wrapped at wrap_width (infinity: one row per line of the text).
std::shared_ptr<const TextLayout> layout_text(const FontSet& fonts, std::string text, FontId font, Color32 color,
                                              float wrap_width = std::numeric_limits<float>::infinity());

}  // namespace wenlo_kit
