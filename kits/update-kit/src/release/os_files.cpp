/*
 * Wraps the file-system calls behind the update cache and the preferences so that a failure comes
 * back as an errno value. The callers use them in a fixed order: make the private folder, open a
 * lock file in it, take the lock, then publish a finished temporary.
 */
#include "os_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace update_kit_release::os {
namespace {

// Returns 0 or the errno. A signal can interrupt a waiting flock, so EINTR starts the wait again
// and is not reported.
int flock_retrying(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::string quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '\\') out.push_back('\\');
    // A newline turns into a backslash and an n, which keeps the path on one line of the error
    // text.
    if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  out.push_back('"');
  return out;
}

base_core::expected<void, int> create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    // EEXIST covers the root and folders already there, whose mode is left alone. It also covers a
    // plain file of that name, which the next mkdir or the check after the loop turns into an
    // error.
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return base_core::unexpected(errno);
  }
  struct stat st;
  // stat follows links, so a symbolic link to a folder is accepted.
  if (::stat(folder.c_str(), &st) != 0) return base_core::unexpected(errno);
  if (!S_ISDIR(st.st_mode)) return base_core::unexpected(ENOTDIR);
  return {};
}

base_core::expected<LockFile, int> LockFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return base_core::unexpected(errno);
  return LockFile(fd);
}

LockFile::~LockFile() {
  // A moved-from LockFile holds -1 and closes nothing, so the lock lives on in the new owner.
  if (fd_ >= 0) ::close(fd_);
}

base_core::expected<void, int> LockFile::lock() {
  if (int err = flock_retrying(fd_, LOCK_EX)) return base_core::unexpected(err);
  return {};
}

base_core::expected<void, int> LockFile::try_lock() {
  if (int err = flock_retrying(fd_, LOCK_EX | LOCK_NB)) return base_core::unexpected(err);
  return {};
}

base_core::expected<void, int> publish(base_core::AtomicFile& temp, const std::filesystem::path& target) {
  auto placed = temp.publish(target);
  if (!placed && !placed.error().renamed) return base_core::unexpected(placed.error().os_error);
  return {};
}

}  // namespace update_kit_release::os
