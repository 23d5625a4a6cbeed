#pragma once
// The registered fonts: named font files, the ordered fonts each family tries, and the
// (family, size) pairs baked into the atlas. Sizes are baked on demand, never removed, so the
// atlas's fonts stay valid across rebuilds.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wenlo_kit/paint/text_layout.hpp"

struct ImFontConfig;

namespace wenlo_kit {

enum class FontPriority : std::uint8_t { Highest, Lowest };

struct FontSource {
  std::string name;
  std::span<const std::uint8_t> bytes;  // borrowed for the program's life, or from `owned`
  std::uint32_t face_index = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> owned;
  // (ascender − descender) / em. The atlas sizes a font by that height, so a fallback with a
  // taller line is baked larger to give its glyphs the same em as the family's first font.
  float height_per_em = 0;  // 0: unknown, baked at the family's size
};

class FontLibrary {
public:
  // Adds the font under its (unique) name to each family: first (highest) or last (lowest).
  void insert(FontSource source, std::initializer_list<std::pair<FontFamily, FontPriority>> families);
  const FontSource* find(std::string_view name) const;
  // Font names in the order the family tries them.
  const std::vector<std::string>& family(FontFamily family) const;

  // A family whose sizes name the em (music fonts: SMuFL glyphs are drawn at 4 staff spaces
  // to the em) rather than the line height the atlas bakes by.
  void set_em_sized(FontFamily family);
  // Line height per requested size: the first font's height per em for an em-sized family, else
  // 1. Kept up to date by insert, as every text layout asks.
  float size_factor(FontFamily family) const { return factor_[static_cast<std::size_t>(family)]; }

  // Characters the UI families bake beyond Latin, Greek, Cyrillic and punctuation (the
  // catalogs' CJK and other code points, and whatever text is drawn). Every UI size gets them
  // at the next bake; true when one of them is new.
  bool add_glyph_text(std::string_view text);
  bool add_glyph(char32_t c);

  // Notes that text of this family is drawn at this size; true when the size is new and will
  // be baked at the next rebuild (up to 16 sizes a family; others draw scaled).
  bool want(FontFamily family, float size);
  // Adds every wanted (family, size) the atlas lacks, each family's fonts merged in order.
  void bake(ImFontAtlas& atlas, FontSet& set);
  // The atlas bakes whole pixel sizes, so a size is rounded up to one.
  static float bake_size(float size);
  // The atlas is handed the font files in place; before it is cleared or destroyed it must
  // give them back, or it would free them.
  void release(ImFontAtlas& atlas) const;

  struct Baked {
    FontFamily family;
    float size;
  };
  const std::vector<Baked>& baked() const { return baked_; }

private:
  const std::vector<unsigned short>& ui_ranges();
  // The config was made from one of our font files.
  bool owns(const ImFontConfig& cfg) const;

  std::vector<FontSource> sources_;
  std::array<std::vector<std::string>, kFontFamilyCount> families_;
  std::array<bool, kFontFamilyCount> em_sized_{};
  std::array<float, kFontFamilyCount> factor_{1, 1, 1, 1, 1};
  void update_factor(FontFamily family);
  std::vector<Baked> wanted_;
  std::vector<Baked> baked_;
  std::set<char32_t> extra_;
  bool extra_changed_ = true;
  // Every range list handed to the atlas is kept: the atlas reads them at each build.
  std::vector<std::unique_ptr<std::vector<unsigned short>>> ranges_;
};

}  // namespace wenlo_kit
