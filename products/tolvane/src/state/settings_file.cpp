/*
 * Finds, reads and replaces the settings file through POSIX calls, reporting failures as text.
 * Every write goes to a temporary file that is renamed over the target, so a failed save leaves
 * the earlier file in place. SettingsStore ties the two directions together: load remembers
 * whether the file could not be read or parsed, and the next store then backs it up before
 * overwriting it. load must therefore run before store for that protection to work.
 */
#include "tolvane_app_core/settings_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tolvane_app_core {
namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

// Null and empty values both count as not absolute, so an unset variable needs no separate check.
bool is_absolute(const char* p) { return p != nullptr && p[0] == '/'; }

// The whole file, or the errno of the failure.
base_core::expected<std::string, int> read_all(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base_core::unexpected(errno);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may overwrite it.
      const int error = errno;
      ::close(fd);
      return base_core::unexpected(error);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

bool write_all(int fd, std::string_view bytes) {
  // write may accept only part of the data, so the loop continues with whatever is left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> settings_path_from(const char* xdg_config_home, const char* home) {
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried next, since a relative base would
  // depend on the working directory.
  if (is_absolute(xdg_config_home)) base = xdg_config_home;
  else if (is_absolute(home)) base = std::filesystem::path(home) / ".config";
  else return std::nullopt;
  return base / "ostrel-software" / "tolvane" / "settings.json";
}

std::optional<std::filesystem::path> settings_path() {
  return settings_path_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

base_core::expected<std::optional<AppSettings>, std::string> read_settings_file(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (!bytes) {
    // A missing file is a normal first start, reported as success with an empty optional, so
    // callers can tell it from a failure.
    if (bytes.error() == ENOENT) return std::optional<AppSettings>{};
    return base_core::unexpected("Could not read settings: " + errno_text(bytes.error()));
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
  // The temporary file sits beside the target because rename cannot cross file systems. mkstemps
  // fills in the six X characters and needs the suffix length to find them.
  std::string name = (dir / (std::string(prefix) + "XXXXXX" + std::string(suffix))).string();
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return base_core::unexpected(errno_text(errno));
  int error = 0;
  // The data is flushed before the rename; otherwise a crash could leave the new name pointing at
  // incomplete content.
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (error == 0 && ::rename(name.c_str(), target.c_str()) != 0) error = errno;
  ::close(fd);
  if (error != 0) {
    ::unlink(name.c_str());
    return base_core::unexpected(errno_text(error));
  }
  return {};
}

base_core::expected<void, std::string> write_settings_file(const std::filesystem::path& path,
                                                           const AppSettings& settings) {
  std::string text;
  text.reserve(128);
  text += render_settings_json(settings);
  return save_settings(path, ".tolv-settings-", ".tmp", text);
}

base_core::expected<std::optional<AppSettings>, std::string> SettingsStore::load() {
  if (!path_) return std::optional<AppSettings>{};
  auto loaded = read_settings_file(*path_);
  // Set for read errors and malformed content alike, but not for a missing file, which has nothing
  // to preserve.
  keep_unreadable_ = !loaded.has_value();
  return loaded;
}

base_core::expected<void, std::string> SettingsStore::store(const AppSettings& settings) {
  if (!path_) return base_core::unexpected(std::string("User configuration directory is unavailable"));
  if (keep_unreadable_) {
    auto old = read_all(*path_);
    // If the old file has vanished there is nothing to back up and saving goes on; any other read
    // error stops the save.
    if (!old && old.error() != ENOENT) return base_core::unexpected("Could not keep the unreadable settings: " + errno_text(old.error()));
    if (old) {
      std::filesystem::path backup = *path_;
      backup += ".bak";
      // A failed backup returns here with the flag still set, so the old file stays untouched and
      // the next store tries again.
      TRY_VOID(save_settings(backup, ".tolv-settings-", ".tmp", *old));
    }
    keep_unreadable_ = false;
  }
  return write_settings_file(*path_, settings);
}

}  // namespace tolvane_app_core
