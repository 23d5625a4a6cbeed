/*
 * Splits shortcut texts into keys and measures how wide they are when drawn as key caps.
 * Alternatives are separated first, then each one is parsed as a chord, and the widths of caps and
 * separators are added up.
 */
#include "wenlo_kit/menu/shortcut_keys.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base_core/ascii_text.hpp"
#include "wenlo_kit/menu/shortcut_label.hpp"

namespace wenlo_kit {

namespace {

// The spaces are part of the separator, so a slash used as a key, as in "Ctrl+/", is not split.
constexpr std::string_view kAlternatives = " / ";

// What a piece of a key text is trimmed of: spaces and tabs, nothing else.
constexpr std::string_view kKeySpace = " \t";

// Pieces between "+" signs, trimmed, empty ones dropped.
void split_keys(std::string_view text, std::vector<std::string_view>& out) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = std::min(text.find('+', start), text.size());
    if (auto piece = base_core::trim(text.substr(start, end - start), kKeySpace); !piece.empty()) out.push_back(piece);
    start = end + 1;
  }
}

float text_width(const Painter& painter, std::string_view text, FontId font) {
  return painter.layout(std::string(text), font, Color32{})->width();
}

}  // namespace

namespace shortcuts {

// Returns at least one piece. "Ctrl + C" gives Ctrl and C; "Ctrl++" loses its last two signs, then
// gets "+" back as a key. The views point into text, which must outlive them.
std::vector<std::string_view> parse_chord(std::string_view text) {
  if (text.empty() || text == "+") return {text};
  std::vector<std::string_view> keys;
  if (text.ends_with("++")) {
    split_keys(text.substr(0, text.size() - 2), keys);
    keys.push_back("+");
    return keys;
  }
  split_keys(text, keys);
  if (keys.empty()) keys.push_back(text);
  return keys;
}

float key_column_width(std::span<const ShortcutSection> sections, const Painter& painter, float start) {
  float widest = start;
  for (const ShortcutSection& section : sections) {
    for (const ShortcutRow& row : section.rows) {
      const float w = shortcut_keys_width(painter, shortcut_modifier_labels(row.keys));
      // A NaN start would survive std::max, so the first measured width replaces it.
      widest = std::isnan(widest) ? w : std::max(widest, w);
    }
  }
  return widest;
}

}  // namespace shortcuts

float shortcut_keys_width(const Painter& painter, std::string_view keys) {
  const float slash = text_width(painter, "/", FontId::proportional(11.0f)) + 8.0f;
  const float plus = text_width(painter, "+", FontId::proportional(10.5f)) + 8.0f;
  float width = 0.0f;
  bool first_alternative = true;
  std::size_t start = 0;
  while (start <= keys.size()) {
    const auto end = std::min(keys.find(kAlternatives, start), keys.size());
    if (!first_alternative) width += slash;
    first_alternative = false;
    bool first_key = true;
    for (std::string_view key : shortcuts::parse_chord(base_core::trim(keys.substr(start, end - start), kKeySpace))) {
      if (!first_key) width += plus;
      first_key = false;
      // With text widths of 26 and 7, "Ctrl+C" has caps of 26 + 16 = 42 and max(7 + 16, 26) = 26.
      // A plus sign 6 wide adds 6 + 8 = 14, for 82 in total.
      width += std::max(text_width(painter, key, FontId::monospace(11.0f)) + 16.0f, 26.0f);
    }
    start = end + kAlternatives.size();
  }
  return width;
}

}  // namespace wenlo_kit
