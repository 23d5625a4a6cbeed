/*
 * Shortens a path by writing ~ for a leading home folder, and looks that folder up, preferring an
 * absolute HOME.
 */
#include "wenlo_kit/dialogs/parts/home_path.hpp"

#include <cstdlib>

#include "base_core/user_folders.hpp"

namespace wenlo_kit::dialogs {

std::string shorten_home(std::string_view path, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  // A home of / is ruled out because it would match every absolute path.
  if (home.empty() || home == "/" || !path.starts_with(home)) return std::string(path);
  const std::string_view rest = path.substr(home.size());
  if (rest.empty()) return "~";
  // Guards the name boundary: with home /home/ab, the path /home/abc stays unchanged.
  if (rest.front() != '/') return std::string(path);
  return "~" + std::string(rest);
}

std::string current_home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (auto home = base_core::passwd_home_folder()) return home->string();
  return {};
}

}  // namespace wenlo_kit::dialogs
