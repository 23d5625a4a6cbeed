/*
 * Keeps font files by name, an ordered list of names per family, and the sizes and extra
 * characters asked for, then loads them into an ImGui atlas. insert comes first, since want
 * refuses a family without sources; bake then turns new family and size pairs into fonts and hands
 * them to the FontSet. The atlas borrows the font bytes and range lists held here, so they must
 * outlive its use of them, and release has to run before the atlas frees its data.
 */
#include "wenlo_kit/paint/font_library.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imgui.h"
#include "wenlo_kit/core/utf8.hpp"

namespace wenlo_kit {
namespace {

// Bounds the growth of the atlas: want refuses a seventeenth distinct size for a family.
constexpr std::size_t kMaxSizesPerFamily = 16;

// Latin with its extensions, Greek, Cyrillic, general punctuation, the four arrows that
// shortcut hints end in, and the minus sign.
constexpr std::array<std::pair<char32_t, char32_t>, 7> kUiBase{{
    {0x0020, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x04FF}, {0x2000, 0x206F}, {0x2190, 0x2193}, {0x2212, 0x2212},
    {0xFFFD, 0xFFFD},
}};
// The SMuFL blocks the score draws from: staff, clefs, time signatures, noteheads, notes,
// stems, tremolos, flags, accidentals, articulations, holds and rests.
constexpr std::array<ImWchar, 7> kMusicRanges{0xE000, 0xE0FF, 0xE1D0, 0xE2FF, 0xE4A0, 0xE4FF, 0};

bool in_base(char32_t c) {
  return std::any_of(kUiBase.begin(), kUiBase.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

// The enum value is the index into families_, em_sized_ and factor_ alike.
std::size_t family_index(FontFamily f) { return static_cast<std::size_t>(f); }

}  // namespace

void FontLibrary::insert(FontSource source, std::initializer_list<std::pair<FontFamily, FontPriority>> families) {
  // Copied first, because source may be moved from on the next line while the name is still
  // needed.
  const std::string name = source.name;
  // A name already present keeps its first source, and the new one is dropped, but the family
  // lists are still updated.
  if (find(name) == nullptr) sources_.push_back(std::move(source));
  for (const auto& [family, priority] : families) {
    auto& names = families_[family_index(family)];
    // Removing the name first prevents duplicates and lets a repeated insert change its priority.
    // The front entry matters most: it sets the family's factor and is the first tried as the
    // primary font.
    std::erase(names, name);
    if (priority == FontPriority::Highest) {
      names.insert(names.begin(), name);
    } else {
      names.push_back(name);
    }
    update_factor(family);
  }
}

const FontSource* FontLibrary::find(std::string_view name) const {
  for (const auto& s : sources_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const std::vector<std::string>& FontLibrary::family(FontFamily family) const { return families_[family_index(family)]; }

bool FontLibrary::add_glyph_text(std::string_view text) {
  bool added = false;
  // add_glyph stands left of the || so that it runs for every character, even after one was added.
  for (char32_t c : decode_utf8(text)) added = add_glyph(c) || added;
  return added;
}

bool FontLibrary::add_glyph(char32_t c) {
  // The atlas holds 16-bit code points; control characters draw nothing.
  if (c < 0x20 || c > 0xFFFF || (c >= 0x7F && c < 0xA0) || in_base(c) || !extra_.insert(c).second) return false;
  extra_changed_ = true;
  return true;
}

void FontLibrary::set_em_sized(FontFamily family) {
  em_sized_[family_index(family)] = true;
  update_factor(family);
}

// The factor depends on the em flag and the front source, so it has to be recomputed whenever
// either changes. Without the flag, a source or a positive height_per_em it is 1.
void FontLibrary::update_factor(FontFamily family) {
  const auto& names = families_[family_index(family)];
  const FontSource* first = names.empty() ? nullptr : find(names.front());
  const bool em = em_sized_[family_index(family)] && first != nullptr && first->height_per_em > 0;
  factor_[family_index(family)] = em ? first->height_per_em : 1.0f;
}

// Rounding up lets nearby sizes share one font: 13.2 and 13.8 both use 14.
float FontLibrary::bake_size(float size) { return std::ceil(size); }

// Returns true only when a new size was queued, meaning that bake has work to do. The negated
// comparison also rejects NaN.
bool FontLibrary::want(FontFamily family, float size) {
  if (!(size > 0.0f) || !std::isfinite(size) || families_[family_index(family)].empty()) return false;
  const float s = bake_size(size);
  std::size_t count = 0;
  for (const Baked& w : wanted_) {
    if (w.family != family) continue;
    if (w.size == s) return false;
    ++count;
  }
  if (count >= kMaxSizesPerFamily) return false;
  wanted_.push_back({family, s});
  return true;
}

// Produces zero-terminated pairs of first and last character, as ImGui expects. Consecutive extras
// extend the last pair, so 0x4E00, 0x4E01 and 0x4E02 become one range.
const std::vector<unsigned short>& FontLibrary::ui_ranges() {
  if (extra_changed_ || ranges_.empty()) {
    auto ranges = std::make_unique<std::vector<unsigned short>>();
    for (const auto& [lo, hi] : kUiBase) {
      ranges->push_back(static_cast<unsigned short>(lo));
      ranges->push_back(static_cast<unsigned short>(hi));
    }
    for (char32_t c : extra_) {
      if (ranges->back() + 1u == c) {
        ranges->back() = static_cast<unsigned short>(c);
      } else {
        ranges->push_back(static_cast<unsigned short>(c));
        ranges->push_back(static_cast<unsigned short>(c));
      }
    }
    ranges->push_back(0);
    // Older lists are kept, because font configs store a bare pointer to their ranges and the
    // atlas reads it when it builds.
    ranges_.push_back(std::move(ranges));
    extra_changed_ = false;
  }
  return *ranges_.back();
}

void FontLibrary::bake(ImFontAtlas& atlas, FontSet& set) {
  // The range lists are stored as unsigned short but passed as ImWchar, which works only while
  // both have the same size.
  static_assert(sizeof(ImWchar) == sizeof(unsigned short));
  if (extra_changed_) {
    // The sizes baked before take the new characters too: the atlas builds every font again
    // from its configs, in place, so the fonts handed out stay valid.
    const ImWchar* ranges = ui_ranges().data();
    for (ImFontConfig& cfg : atlas.ConfigData) {
      // Music fonts are recognised by the address of their range table and keep it.
      if (owns(cfg) && cfg.GlyphRanges != kMusicRanges.data()) cfg.GlyphRanges = ranges;
    }
  }
  for (const Baked& w : wanted_) {
    const bool done = std::any_of(baked_.begin(), baked_.end(),
                                  [&](const Baked& b) { return b.family == w.family && b.size == w.size; });
    if (done) continue;
    const ImWchar* ranges = w.family == FontFamily::Music ? kMusicRanges.data() : ui_ranges().data();
    ImFont* font = nullptr;
    float primary_height = 0;
    for (const std::string& name : families_[family_index(w.family)]) {
      const FontSource* source = find(name);
      if (source == nullptr || source->bytes.empty()) continue;
      float size = w.size;
      if (font == nullptr) {
        primary_height = source->height_per_em;
      } else if (primary_height > 0 && source->height_per_em > 0) {
        // Scales a fallback so that its em matches the primary's. At size 20, with heights per em
        // of 1.2 and 1.5, the fallback loads at 20 * 1.5 / 1.2 = 25.
        size = std::max(1.0f, std::round(w.size * source->height_per_em / primary_height));
      }
      ImFontConfig cfg;
      // Marked as the atlas's so that it does not copy the file (it copies data it does not
      // own, per font and size); release() takes the data back before the atlas frees it.
      cfg.FontDataOwnedByAtlas = true;
      cfg.FontNo = static_cast<int>(source->face_index);
      // Merging goes into the font added last, so a family's sources must be added one after
      // another with no other font between.
      cfg.MergeMode = font != nullptr;
      std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.0f", name.c_str(), size);
      ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(source->bytes.data()),
                                                 static_cast<int>(source->bytes.size()), size, &cfg, ranges);
      if (font == nullptr) font = added;
    }
    if (font != nullptr) set.add(w.family, font);
    // Recorded even when no source was usable, so later calls do not try the pair again.
    baked_.push_back(w);
  }
}

// Recognises a config by whether its data pointer lies within a source's bytes, which leaves fonts
// added to the atlas by other code alone.
bool FontLibrary::owns(const ImFontConfig& cfg) const {
  const auto* data = static_cast<const std::uint8_t*>(cfg.FontData);
  return std::any_of(sources_.begin(), sources_.end(), [&](const FontSource& s) {
    return !s.bytes.empty() && data >= s.bytes.data() && data < s.bytes.data() + s.bytes.size();
  });
}

// Without this the atlas would free memory that belongs to sources_. Afterwards these configs have
// no data, so the atlas cannot build from them again.
void FontLibrary::release(ImFontAtlas& atlas) const {
  for (ImFontConfig& cfg : atlas.ConfigData) {
    if (owns(cfg)) {
      cfg.FontData = nullptr;
      cfg.FontDataOwnedByAtlas = false;
    }
  }
}

}  // namespace wenlo_kit
