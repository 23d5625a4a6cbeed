#pragma once
// The settings of one run: their values, the file they are kept in, and whether the window
// still has to take a change of theme.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/settings_file.hpp"

namespace tolvane_app_core {

class Settings {
 public:
  Settings() = default;
  Settings(AppSettings values, SettingsStore store) : values_(std::move(values)), store_(std::move(store)) {}

  const AppSettings& values() const { return values_; }
  // The kit's theme key of the values.
  ThemeKey theme_key() const { return theme_key_for(values_); }

  // Changes of one value; none is written until `persist`. A theme or accent leaves a theme
  // change for the window to take, as does a replacement that changes the key.
  void set_theme(ThemePreference theme);
  void set_accent(SettingsAccent accent);
  void set_locale(std::uint8_t locale) { values_.locale = locale; }
  void set_paper_style(PaperStyle style) { values_.paper_style = style; }
  void set_auto_scroll(bool on) { values_.auto_scroll = on; }
  void push_recent_file(std::string path) { values_.push_recent_file(std::move(path)); }
  // All values at once.
  void replace(AppSettings values);

  // True once after a change of theme key, for the window to apply it.
  bool take_theme_change() { return std::exchange(theme_changed_, false); }
  bool theme_change_pending() const { return theme_changed_; }

  // Writes the values; the notice to show when the write failed, said once until one succeeds.
  std::optional<std::string> persist() { return store_.store_and_report(values_); }
  // From now on the values are kept in memory and the file is left as it is.
  void keep_in_memory() { store_ = SettingsStore::kept_in_memory(store_.path()); }

 private:
  AppSettings values_;
  SettingsStore store_;
  bool theme_changed_ = false;
};

}  // namespace tolvane_app_core
