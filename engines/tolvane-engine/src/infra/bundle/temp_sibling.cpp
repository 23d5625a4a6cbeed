/*
 * Replaces a file in one step: a uniquely named temporary file is created in a folder, filled
 * through its descriptor, flushed, and renamed over the target. Call sync before publish, since
 * publish flushes the folder entry but not the file's data. The temporary must be on the target's
 * file system, because a rename can't cross file systems; target_folder gives the right place. An
 * object that was not published deletes its file when destroyed.
 */
#include "temp_sibling.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

namespace tolvane_engine::bundle_io {
namespace {

std::string random_suffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  // Both bounds are included: 0 to 61 covers the 62 characters and leaves out the string's closing
  // null.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string s(6, 'A');
  for (char& c : s) c = kAlphabet[pick(rng)];
  return s;
}

base_core::expected<void, std::string> sync_folder(const std::filesystem::path& folder) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return base_core::unexpected(errno_text(errno));
  int rc = ::fsync(dfd);
  // Saved at once, because close may overwrite errno.
  int err = errno;
  ::close(dfd);
  // Some file systems refuse fsync on folders; the rename itself has happened then.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return base_core::unexpected(errno_text(err));
  return {};
}

}  // namespace

std::string errno_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// A bare name such as "a.txt" has an empty parent, which can't be opened as a folder, so "."
// stands in.
std::filesystem::path target_folder(const std::filesystem::path& target) {
  std::filesystem::path parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

base_core::expected<void, std::string> check_target_is_file_or_absent(const std::filesystem::path& target) {
  struct stat st;
  // lstat looks at the link itself, so a dangling link is recognized and accepted. For a working
  // link, stat refills st with the link's target, so a link to a folder is refused.
  if (::lstat(target.c_str(), &st) == 0) {
    // A link to a regular file is replaced by the rename, as any file would be.
    if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return base_core::unexpected(std::string("output must name a regular file"));
  }
  return {};
}

base_core::expected<TempSibling, std::string> TempSibling::create(const std::filesystem::path& folder) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::filesystem::path path = folder / (".tolvane-project-" + random_suffix() + ".tmp");
    // O_EXCL makes creation fail if the name exists, so no other file is ever opened or truncated.
    // Mode 0600 limits access to the owner.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempSibling(fd, std::move(path));
    // Only a name clash is worth another draw; other errors would recur. After 64 clashes the
    // clash itself is reported.
    if (errno != EEXIST) return base_core::unexpected(errno_text(errno));
  }
  return base_core::unexpected(errno_text(EEXIST));
}

// Marks the source as published with no descriptor, so its destructor neither closes nor deletes
// the file now owned here.
TempSibling::TempSibling(TempSibling&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), published_(other.published_) {
  other.fd_ = -1;
  other.published_ = true;
}

TempSibling::~TempSibling() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_) ::unlink(path_.c_str());
}

base_core::expected<void, std::string> TempSibling::sync() const {
  if (::fsync(fd_) != 0) return base_core::unexpected(errno_text(errno));
  return {};
}

base_core::expected<void, std::string> TempSibling::publish(const std::filesystem::path& target,
                                                            const std::string& display_name) {
  if (::rename(path_.c_str(), target.c_str()) != 0)
    return base_core::unexpected("cannot publish " + display_name + ": " + errno_text(errno));
  // Set before the folder flush: the temporary name is gone after the rename. If the flush then
  // fails, an error is returned although the target has already been replaced.
  published_ = true;
  return sync_folder(target_folder(target));
}

}  // namespace tolvane_engine::bundle_io
