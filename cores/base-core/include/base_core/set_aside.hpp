#pragma once
// A file the program cannot read is moved out of the way, never replaced: the user keeps it, and
// the program writes a fresh one in its place.
#include <filesystem>

#include "base_core/expected.hpp"

namespace base_core {

struct SetAsideError {
  int os_error = 0;  // 0: every backup name is taken
};

// Renames `path` to the first free name of path.bak, path.bak.2, ... path.bak.100; a name
// already taken (an earlier unreadable file) is never replaced. Nothing at `path` is no error.
expected<void, SetAsideError> set_aside(const std::filesystem::path& path);

}  // namespace base_core
