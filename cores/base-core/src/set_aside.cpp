/*
 * Moves a file to the first free backup name with a rename that refuses to replace, so that test
 * and move are one step. A taken name leads to the next number, and other errors end the search.
 */
#include "base_core/set_aside.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace base_core {

expected<void, SetAsideError> set_aside(const std::filesystem::path& path) {
  for (int n = 1; n <= 100; ++n) {
    std::filesystem::path backup = path;
    backup += n == 1 ? std::string(".bak") : ".bak." + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int error = errno;
    if (error == ENOENT) return {};  // nothing left to keep
    if (error == EEXIST) continue;
    // A file system without the no-replace rename: look first, then rename.
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link also counts as a taken name.
    if (error == EINVAL && ::lstat(backup.c_str(), &st) != 0 && errno == ENOENT) {
      if (::rename(path.c_str(), backup.c_str()) == 0) return {};
      return unexpected(SetAsideError{errno});
    }
    // The backup name exists or could not be looked up, so the next one is tried.
    if (error == EINVAL) continue;
    return unexpected(SetAsideError{error});
  }
  return unexpected(SetAsideError{});
}

}  // namespace base_core
