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

// None when the file does not exist; "Could not read settings: ..." (naming the file: not a
// regular file, larger than the cap, or the system's text) or "Settings file is malformed: ..."
// when it cannot be used.
base_core::expected<std::optional<AppSettings>, std::string> read_settings_file(const std::filesystem::path& path);

// Writes `bytes` to a prefix+XXXXXX+suffix sibling, flushes it to disk and renames it over
// `target`; on failure the target keeps its content and the temporary file is gone.
base_core::expected<void, std::string> save_settings(const std::filesystem::path& target, std::string_view prefix,
                                                     std::string_view suffix, std::string_view bytes);
base_core::expected<void, std::string> write_settings_file(const std::filesystem::path& path,
                                                           const AppSettings& settings);

// The settings file of one run. A file that did not read is moved aside to settings.json.bak
// (or the first free settings.json.bak.N) before the first save replaces it, so a hand-edited
// file with one typo is not lost, nor an earlier one it would overwrite.
class SettingsStore {
 public:
  SettingsStore() = default;
  explicit SettingsStore(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}
  // Reads the file at `path` but never writes it: for tools that run the window on the user's
  // settings without changing them.
  static SettingsStore kept_in_memory(std::optional<std::filesystem::path> path);

  // Reads the file; on an error, remembers that the file must be kept before it is replaced.
  base_core::expected<std::optional<AppSettings>, std::string> load();
  // "User configuration directory is unavailable" without a path, else the write's error
  // naming the file.
  base_core::expected<void, std::string> store(const AppSettings& settings);
  // store, and the notice to show when it failed: only for the first failure after a success,
  // so a folder that cannot be written is said once rather than at every change.
  std::optional<std::string> store_and_report(const AppSettings& settings);
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  std::optional<std::filesystem::path> path_;
  bool keep_unreadable_ = false;
  bool drop_writes_ = false;
  bool failure_said_ = false;
};

}  // namespace tolvane_app_core
