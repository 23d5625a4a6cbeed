/*
 * Finds the user's base folders from the environment, with the home folder as the fallback. Each
 * public XDG function names its variable and its default below home; user_folder takes the
 * variable if it holds an absolute path and otherwise asks home_folder, which tries HOME and then
 * the passwd entry.
 */
#include "base_core/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace base_core {
namespace {

std::optional<std::filesystem::path> user_folder(const char* variable, std::string_view home_fallback) {
  if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  // The variable has been ruled out, hence the nullptr. Home is looked up only now, which spares a
  // passwd lookup when the variable decides.
  return xdg_folder_from(nullptr, home_folder(), home_fallback);
}

}  // namespace

std::optional<std::filesystem::path> passwd_home_folder() {
  // Holds the strings that `entry` points to, so the folder is copied into a path before this goes
  // out of scope.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also returns 0, but leaves `found` null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return std::filesystem::path(found->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> home_folder() {
  std::optional<std::filesystem::path> home;
  if (const char* value = std::getenv("HOME"); value != nullptr && value[0] != '\0') home = value;
  else home = passwd_home_folder();
  // A relative HOME ends here with no folder; the passwd entry is not tried in its place.
  if (!home || !home->is_absolute()) return std::nullopt;
  return home;
}

std::optional<std::filesystem::path> xdg_folder_from(const char* xdg_value,
                                                     const std::optional<std::filesystem::path>& home,
                                                     std::string_view home_fallback) {
  if (xdg_value != nullptr && xdg_value[0] == '/') return std::filesystem::path(xdg_value);
  if (!home || !home->is_absolute()) return std::nullopt;
  // The fallback must be relative, because appending an absolute path would replace home.
  return *home / home_fallback;
}

std::optional<std::filesystem::path> user_config_folder() { return user_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> user_data_folder() { return user_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> user_cache_folder() { return user_folder("XDG_CACHE_HOME", ".cache"); }

}  // namespace base_core
