// release_helper hand-off INSTALLER SHA256 SIZE: hands the installer off, prints "armed" (or
// the failure), then lives until its standard input closes.
// release_helper increment PREFS_PATH COUNT: adds 1 to last_check COUNT times, one locked
// change each.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "update_kit_release/handoff.hpp"
#include "update_kit_release/prefs.hpp"
#include "update_kit_testing/test_product.hpp"

namespace {

int hand_off(const char* installer, const char* sha, const char* size) {
  update_kit_release::Download download;
  download.sha256 = sha;
  download.size = std::strtoull(size, nullptr, 10);
  const auto launched =
      update_kit_release::launch_installer(update_kit_release::testing::test_product(), installer, download);
  std::printf("%s\n", launched ? "armed" : launched.error().to_string().c_str());
  std::fflush(stdout);
  char buffer[64];
  while (::read(0, buffer, sizeof buffer) > 0) {
  }
  return launched ? 0 : 1;
}

int increment(const char* path, int count) {
  for (int i = 0; i < count; ++i) {
    const auto changed = update_kit_release::with_update_prefs(path, [](update_kit_release::Prefs& p) { ++p.last_check; });
    if (!changed) {
      std::fprintf(stderr, "%s\n", changed.error().to_string().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "hand-off" && argc == 5) return hand_off(argv[2], argv[3], argv[4]);
  if (command == "increment" && argc == 4) return increment(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: release_helper hand-off INSTALLER SHA256 SIZE | increment PATH COUNT\n");
  return 2;
}
