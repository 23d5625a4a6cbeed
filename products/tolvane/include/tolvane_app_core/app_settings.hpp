#pragma once
// The settings file's record: theme, accent, language, follow playhead, confidence marks,
// paper style and the recent files, with its strict JSON reading and its fixed layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/expected.hpp"
#include "json_core/error.hpp"
#include "tolvane_app_core/ports/window_port.hpp"

namespace tolvane_app_core {

enum class ThemePreference : std::uint8_t { System = 0, Light, Dark };
// The settings file's own accent order (the kit's differs: see theme_key_for).
enum class SettingsAccent : std::uint8_t { Orange = 0, Teal, Blue, Graphite };
enum class PaperStyle : std::uint8_t { MatchTheme = 0, StudioIvory };

inline constexpr std::array<std::string_view, 3> kThemeNames = {"system", "light", "dark"};
inline constexpr std::array<std::string_view, 4> kAccentNames = {"orange", "teal", "blue", "graphite"};
inline constexpr std::array<std::string_view, 10> kLocaleTags = {"en", "zh-hans", "zh-hant", "ja", "ko",
                                                                  "de", "fr",      "es",      "pt", "ru"};
inline constexpr std::array<std::string_view, 2> kPaperNames = {"match_theme", "studio_ivory"};
inline constexpr std::size_t kMaxRecentFiles = 10;
inline constexpr std::uint8_t kLanguageCount = 10;

// Any byte fits these enums; only their named values are settings.
constexpr bool is_valid(ThemePreference theme) { return static_cast<std::size_t>(theme) < kThemeNames.size(); }
constexpr bool is_valid(SettingsAccent accent) { return static_cast<std::size_t>(accent) < kAccentNames.size(); }
constexpr bool is_valid(PaperStyle style) { return static_cast<std::size_t>(style) < kPaperNames.size(); }

struct AppSettings {
  ThemePreference theme = ThemePreference::Dark;
  SettingsAccent accent = SettingsAccent::Orange;
  std::uint8_t locale = 0;  // language byte, 0 English
  bool auto_scroll = true;
  bool show_confidence = true;
  PaperStyle paper_style = PaperStyle::MatchTheme;
  std::vector<std::string> recent_files;  // newest first

  // Front of the list, exact duplicates removed, at most ten kept; a blank path changes nothing.
  void push_recent_file(std::string path);
  bool operator==(const AppSettings&) const = default;
};

// Strict about the seven known keys (any wrong value fails the whole file), lenient about
// others; an array is read positionally.
base_core::expected<AppSettings, json_core::Error> parse_settings_json(std::string_view bytes);
// The file's text: seven keys in order, two-space indent, no final newline.
std::string render_settings_json(const AppSettings& settings);
// The kit's theme key: kit accent in the top byte, preference in the third, density 1 lowest.
ThemeKey theme_key_for(const AppSettings& settings);

}  // namespace tolvane_app_core
