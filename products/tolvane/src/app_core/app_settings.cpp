/*
 * Turns the user's settings into JSON and back, keeps the list of recent files, and packs theme
 * and accent into one key. Reading accepts an object or a plain array; both pass each value to the
 * same field reader, which is driven by a shared table of keys. The first error ends the reading
 * and is returned in place of the settings.
 */
#include "tolvane_app_core/app_settings.hpp"

#include <algorithm>
#include <span>

#include "json_core/parse.hpp"
#include "json_core/read.hpp"
#include "json_core/write.hpp"

namespace tolvane_app_core {
namespace {

using json_core::Read;
using json_core::Value;

// The order is a contract: a key's position is its case number in read_field and its place in the
// array form. Moving a key means changing the cases too.
constexpr std::array<std::string_view, 7> kKeys = {"theme",          "accent",     "locale",     "autoScroll",
                                                   "showConfidence", "paperStyle", "recentFiles"};

// The position of the name in the table becomes the enum value, so each table must list its names
// in the enum's order.
template <class Enum, std::size_t N>
Read<Enum> read_enum(const Value& value, const std::array<std::string_view, N>& names) {
  auto index = json_core::read_variant(value, std::span<const std::string_view>(names));
  if (!index) return base_core::unexpected(std::move(index).error());
  return static_cast<Enum>(*index);
}

// A single item that is not a string fails the whole list; no partial list is returned.
Read<std::vector<std::string>> read_paths(const Value& value) {
  auto array = json_core::read_array(value);
  if (!array) return base_core::unexpected(std::move(array).error());
  std::vector<std::string> out;
  out.reserve((*array)->size());
  for (const Value& item : **array) {
    auto text = json_core::read_string(item);
    if (!text) return base_core::unexpected(std::move(text).error());
    out.push_back(std::move(*text));
  }
  return out;
}

// One known field by its position in the key table.
base_core::expected<void, json_core::Error> read_field(AppSettings& s, std::size_t field, const Value& value) {
  switch (field) {
    case 0: s.theme = TRY(read_enum<ThemePreference>(value, kThemeNames)); break;
    case 1: s.accent = TRY(read_enum<SettingsAccent>(value, kAccentNames)); break;
    case 2: s.locale = TRY(read_enum<std::uint8_t>(value, kLocaleTags)); break;
    case 3: s.auto_scroll = TRY(json_core::read_bool(value)); break;
    case 4: s.show_confidence = TRY(json_core::read_bool(value)); break;
    case 5: s.paper_style = TRY(read_enum<PaperStyle>(value, kPaperNames)); break;
    case 6: s.recent_files = TRY(read_paths(value)); break;
  }
  return {};
}

// An index outside the table writes the fallback name instead, so a bad value in memory cannot
// read past the array or produce a name the reader would refuse.
template <std::size_t N>
Value name_value(const std::array<std::string_view, N>& names, std::size_t index, std::size_t fallback) {
  return Value::string(std::string(names[index < N ? index : fallback]));
}

}  // namespace

void AppSettings::push_recent_file(std::string path) {
  // Covers space and the range from tab to carriage return. An empty path counts as blank too, as
  // all_of is true for an empty range.
  const bool blank = std::all_of(path.begin(), path.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
  if (blank) return;
  // Erasing before inserting keeps paths unique: with a, b, c in the list, opening c gives c, a,
  // b. The cut below then drops the oldest entry.
  std::erase(recent_files, path);
  recent_files.insert(recent_files.begin(), std::move(path));
  if (recent_files.size() > kMaxRecentFiles) recent_files.resize(kMaxRecentFiles);
}

base_core::expected<AppSettings, json_core::Error> parse_settings_json(std::string_view bytes) {
  const Value root = TRY(json_core::parse(bytes));
  AppSettings settings;
  if (root.is_array()) {
    const auto& items = root.as_array();
    if (items.size() > kKeys.size())
      return base_core::unexpected(json_core::invalid_length(items.size(), "at most 7 elements", root));
    // The array form goes by position. A shorter array is accepted, and fields it does not reach
    // keep their defaults.
    for (std::size_t i = 0; i < items.size(); ++i) TRY_VOID(read_field(settings, i, items[i]));
    return settings;
  }
  if (!root.is_object()) return base_core::unexpected(json_core::invalid_type(root, "struct AppSettings"));
  std::array<bool, kKeys.size()> seen{};
  for (const auto& member : root.as_object()) {
    const auto key = std::find(kKeys.begin(), kKeys.end(), member.key);
    // Unknown keys are skipped, so a file with extra fields still loads. They are not kept, and
    // the next save leaves them out.
    if (key == kKeys.end()) continue;
    const auto field = static_cast<std::size_t>(key - kKeys.begin());
    // A known key that appears twice is an error; neither value silently wins.
    if (seen[field]) return base_core::unexpected(json_core::duplicate_field(member.key, member));
    seen[field] = true;
    TRY_VOID(read_field(settings, field, member.value));
  }
  return settings;
}

// The key strings must match the table used for reading, or the field would be skipped as unknown
// on the next load.
std::string render_settings_json(const AppSettings& s) {
  Value paths = Value::array();
  for (const auto& p : s.recent_files) paths.push(Value::string(p));
  Value root = Value::object();
  root.push("theme", name_value(kThemeNames, static_cast<std::size_t>(s.theme), 2));
  root.push("accent", name_value(kAccentNames, static_cast<std::size_t>(s.accent), 0));
  root.push("locale", name_value(kLocaleTags, s.locale, 0));
  root.push("autoScroll", Value::boolean(s.auto_scroll));
  root.push("showConfidence", Value::boolean(s.show_confidence));
  root.push("paperStyle", name_value(kPaperNames, static_cast<std::size_t>(s.paper_style), 0));
  root.push("recentFiles", std::move(paths));
  return json_core::write_pretty(root);
}

ThemeKey theme_key_for(const AppSettings& settings) {
  // Settings order orange, teal, blue, graphite; the kit's blue, teal, orange, graphite.
  static constexpr std::array<std::uint32_t, 4> kKitAccent = {2, 1, 0, 3};
  // The mask keeps the lookup inside the four entries. Orange, 0 in the settings, becomes 2 in the
  // kit; with theme value 2 the key is 0x02020001.
  const auto accent = kKitAccent[static_cast<std::size_t>(settings.accent) & 3];
  return (accent << 24) | (static_cast<std::uint32_t>(settings.theme) << 16) | 1u;
}

}  // namespace tolvane_app_core
