#include "tolvane_app_core/settings_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base_core/atomic_file.hpp"
#include "base_core/regular_file.hpp"
#include "base_core/set_aside.hpp"
#include "base_core/user_folders.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_app_core {
namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

constexpr const char* kSettingsInConfig = "ostrel-software/tolvane/settings.json";

// Far above ten recent paths of the longest length, fully escaped; a file beyond it is no settings.
constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{1} << 20;

std::string shown(const std::filesystem::path& path) { return base_core::utf8_lossy(path.native()); }

// The file's bytes like any other file the program reads: a FIFO, device or folder is refused at
// once and nothing past the cap is read; the failure names the file.
base_core::expected<std::string, std::string> read_settings_bytes(const std::filesystem::path& path) {
  auto bytes = base_core::read_regular_file(path, kMaxSettingsBytes);
  if (!bytes) {
    const auto& e = bytes.error();
    switch (e.kind) {
      case base_core::FileError::Kind::NotRegular: return base_core::unexpected(shown(path) + " is not a regular file");
      case base_core::FileError::Kind::TooLarge:
        return base_core::unexpected(shown(path) + " is larger than " + std::to_string(kMaxSettingsBytes) + " bytes");
      case base_core::FileError::Kind::Os: return base_core::unexpected(shown(path) + ": " + errno_text(e.os_error));
    }
  }
  return std::string(bytes->begin(), bytes->end());
}

// The unreadable file is kept beside as settings.json.bak, settings.json.bak.2, ...
base_core::expected<void, std::string> set_aside(const std::filesystem::path& path) {
  auto kept = base_core::set_aside(path);
  if (kept) return {};
  if (kept.error().os_error == 0) return base_core::unexpected(std::string("no free backup name"));
  return base_core::unexpected(errno_text(kept.error().os_error));
}

}  // namespace

std::optional<std::filesystem::path> settings_path_from(const char* xdg_config_home, const char* home) {
  std::optional<std::filesystem::path> home_folder;
  if (home != nullptr) home_folder = home;
  const auto base = base_core::xdg_folder_from(xdg_config_home, home_folder, ".config");
  if (!base) return std::nullopt;
  return *base / kSettingsInConfig;
}

std::optional<std::filesystem::path> settings_path() {
  const auto base = base_core::user_config_folder();
  if (!base) return std::nullopt;
  return *base / kSettingsInConfig;
}

base_core::expected<std::optional<AppSettings>, std::string> read_settings_file(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::optional<AppSettings>{};
  auto bytes = read_settings_bytes(path);
  if (!bytes) {
    // A link whose target went away is no file either.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::optional<AppSettings>{};
    return base_core::unexpected("Could not read settings: " + bytes.error());
  }
  auto settings = parse_settings_json(*bytes);
  if (!settings) return base_core::unexpected("Settings file is malformed: " + settings.error().to_string());
  return std::optional<AppSettings>{std::move(*settings)};
}

base_core::expected<void, std::string> save_settings(const std::filesystem::path& target, std::string_view prefix,
                                                     std::string_view suffix, std::string_view bytes) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return base_core::unexpected(ec.message());
  // 0600: the file was always the user's alone.
  const base_core::TempFileOptions options{{prefix, suffix}, 0600, true};
  // Once renamed the settings are saved, whether or not the folder could be flushed.
  if (auto written = base_core::write_file_atomically(target, bytes, options);
      !written && written.error().step != base_core::AtomicWriteError::Step::SyncFolder)
    return base_core::unexpected(errno_text(written.error().os_error));
  return {};
}

base_core::expected<void, std::string> write_settings_file(const std::filesystem::path& path,
                                                           const AppSettings& settings) {
  std::string text;
  text.reserve(128);
  text += render_settings_json(settings);
  return save_settings(path, ".tolv-settings-", ".tmp", text);
}

SettingsStore SettingsStore::kept_in_memory(std::optional<std::filesystem::path> path) {
  SettingsStore store(std::move(path));
  store.drop_writes_ = true;
  return store;
}

base_core::expected<std::optional<AppSettings>, std::string> SettingsStore::load() {
  if (!path_) return std::optional<AppSettings>{};
  auto loaded = read_settings_file(*path_);
  keep_unreadable_ = !loaded.has_value();
  return loaded;
}

base_core::expected<void, std::string> SettingsStore::store(const AppSettings& settings) {
  if (drop_writes_) return {};
  if (!path_) return base_core::unexpected(std::string("User configuration directory is unavailable"));
  // A file the user made read-only is theirs to keep; only its write bits say so (root passes
  // every access check).
  struct stat st;
  if (::lstat(path_->c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0)
    return base_core::unexpected(shown(*path_) + " is read-only");
  if (keep_unreadable_) {
    if (auto kept = set_aside(*path_); !kept)
      return base_core::unexpected("the unreadable " + shown(*path_) + " could not be set aside: " + kept.error());
    keep_unreadable_ = false;
  }
  auto written = write_settings_file(*path_, settings);
  if (!written) return base_core::unexpected(shown(*path_) + ": " + written.error());
  return {};
}

std::optional<std::string> SettingsStore::store_and_report(const AppSettings& settings) {
  auto stored = store(settings);
  const bool said_before = failure_said_;
  failure_said_ = !stored;
  if (stored || said_before) return std::nullopt;
  return "Settings could not be saved (" + stored.error() + "); changes last until Tolvane closes.";
}

}  // namespace tolvane_app_core
