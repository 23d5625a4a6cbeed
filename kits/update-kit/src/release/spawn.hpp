#pragma once
// Starting a program by its argument vector (never through a shell's parsing of our text).
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"

namespace update_kit_release {

struct SpawnSpec {
  std::string program;            // a path, or a name looked up on PATH when search_path
  bool search_path = false;
  std::vector<std::string> argv;  // argv[0] included
  // Added to this process's environment, replacing variables of the same names.
  std::vector<std::pair<std::string, std::string>> environment;
  int fd3 = -1;                   // becomes the child's descriptor 3 when set
  bool new_session = false;       // detached from this process's session and terminal
};

// The child's id; the error is errno. Descriptors above 2 (3 above 3 when fd3 is set) are
// closed in the child.
base_core::expected<pid_t, int> spawn_process(const SpawnSpec& spec);

}  // namespace update_kit_release
