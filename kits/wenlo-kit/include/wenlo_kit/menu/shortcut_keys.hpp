#pragma once
// A shortcut table's keys texts measured as key caps: alternatives separated by " / ", chords
// joined by "+", each key a cap of its own.
#include <span>
#include <string_view>
#include <vector>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/paint/painter.hpp"

namespace wenlo_kit {

struct ShortcutRow {
  std::string_view keys;  // "Ctrl+Shift+Z / Ctrl+Y"
  std::string_view description;
};

struct ShortcutSection {
  std::string_view title;
  std::span<const ShortcutRow> rows;
  IconCode icon = kNoIcon;
};

namespace shortcuts {

// The keys of one chord: "Ctrl+S" is Ctrl and S; "Ctrl++" ends in the plus key itself.
std::vector<std::string_view> parse_chord(std::string_view text);

// The widest key-cap label over every row of every section (in this platform's words), folded
// from start: a start that is not a number gives way to the first width.
float key_column_width(std::span<const ShortcutSection> sections, const Painter& painter, float start);

}  // namespace shortcuts

// The width the key caps of a keys text take in a row.
float shortcut_keys_width(const Painter& painter, std::string_view keys);

}  // namespace wenlo_kit
