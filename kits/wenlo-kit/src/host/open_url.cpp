#include "wenlo_kit/host/open_url.hpp"

#include <spawn.h>

#include <string>

#include "base_core/child_reaper.hpp"

extern char** environ;

namespace wenlo_kit {

bool is_openable_url(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool open_url_in_browser(std::string_view url) {
  if (!is_openable_url(url)) return false;
  std::string program = "xdg-open";
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped in the background so that no finished child lingers; xdg-open may wait for the
  // browser it started.
  base_core::child_reaper().reap(pid);
  return true;
}

}  // namespace wenlo_kit
