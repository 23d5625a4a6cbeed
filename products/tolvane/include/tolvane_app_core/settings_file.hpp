#pragma once
// Where settings.json lives and how it is read and replaced.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"
#include "tolvane_app_core/app_settings.hpp"

namespace tolvane_app_core {

// $XDG_CONFIG_HOME when absolute, else $HOME/.config (HOME absolute), then
// ostrel-software/tolvane/settings.json; none without either.
std::optional<std::filesystem::path> settings_path_from(const char* xdg_config_home, const char* home);
std::optional<std::filesystem::path> settings_path();

// None when the file does not exist; "Could not read settings: ..." or "Settings file is
// malformed: ..." when it cannot be used.
base_core::expected<std::optional<AppSettings>, std::string> read_settings_file(const std::filesystem::path& path);

// Writes `bytes` to a prefix+XXXXXX+suffix sibling, flushes it to disk and renames it over
// `target`; on failure the target keeps its content and the temporary file is gone.
base_core::expected<void, std::string> save_settings(const std::filesystem::path& target, std::string_view prefix,
                                                     std::string_view suffix, std::string_view bytes);
base_core::expected<void, std::string> write_settings_file(const std::filesystem::path& path,
                                                           const AppSettings& settings);

// The settings file of one run. A file that did not read is copied to settings.json.bak before
// the first save replaces it, so a hand-edited file with one typo is not lost.
class SettingsStore {
 public:
  SettingsStore() = default;
  explicit SettingsStore(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

  // Reads the file; on an error, remembers that the file must be kept before it is replaced.
  base_core::expected<std::optional<AppSettings>, std::string> load();
  // "User configuration directory is unavailable" without a path, else the write's error.
  base_core::expected<void, std::string> store(const AppSettings& settings);
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  std::optional<std::filesystem::path> path_;
  bool keep_unreadable_ = false;
};

}  // namespace tolvane_app_core
