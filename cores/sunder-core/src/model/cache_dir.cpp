#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "sunder_core/model_manager.hpp"

namespace sunder_core {
namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

}  // namespace

base_core::expected<std::filesystem::path, SunderError> model_cache_dir() {
  // A relative XDG_CACHE_HOME is invalid by the base-directory rules and is ignored.
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::filesystem::path home = home_dir();
    if (home.empty() || !home.is_absolute()) return base_core::unexpected(SunderError::cache_dir_unavailable());
    base = home / ".cache";
  }
  return base / "sunder-core" / "models";
}

}  // namespace sunder_core
