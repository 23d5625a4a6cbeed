/*
 * Replaces a file in one step: write_file_atomically puts the bytes into a temporary file in the
 * target's own folder, syncs it, then renames it over the target, so a reader finds either the old
 * content or the new. AtomicFile owns the descriptor and the temporary name, and its calls belong
 * in the order create, write_all, sync, publish. The temporary file has no name where the system
 * allows that, and gets one just before the rename. Errors are errno values, and the outer
 * function adds the step that failed.
 */
#include "base_core/atomic_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace base_core {
namespace {

// A name clash is drawn again; this many clashes in a row mean something else is wrong.
constexpr int kNameAttempts = 64;

// The process's umask without changing it (umask(2) can only be read by setting it, which
// would race with other threads creating files).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is octal and follows a tab, which strtoul skips: "0022" after the tab gives 022.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  // Without a readable /proc or an Umask line, the usual default is assumed.
  return 022;
}

}  // namespace

// A bare name such as "a.txt" has an empty parent, and open() refuses an empty path, so the
// current folder is named as ".".
std::filesystem::path folder_of(const std::filesystem::path& target) {
  std::filesystem::path parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// An empty path in the result means that the file is unnamed; publish() later tests for this to
// decide whether a name is still needed.
expected<TempFileHandle, int> open_temp_file(const std::filesystem::path& folder, const TempFileOptions& options) {
  const mode_t mode = options.mode.value_or(0600);
  if (options.unnamed_when_possible) {
    // O_EXCL is left out on purpose: with O_TMPFILE it would forbid linking the file into a folder
    // later.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (options.mode && ::fchmod(fd, mode) != 0) {
        // Kept before the clean-up calls, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        return unexpected(err);
      }
      return TempFileHandle{fd, {}};
    }
    // Refused where the file system or kernel has no unnamed files; any other error is real.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return unexpected(errno);
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path path = folder / temp_name(options.naming);
    // O_EXCL makes an existing name fail with EEXIST, so another file or a symbolic link under
    // that name is never opened.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The umask may have taken bits the file needs (an installer must stay executable).
      if (options.mode && ::fchmod(fd, mode) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return unexpected(err);
      }
      return TempFileHandle{fd, std::move(path)};
    }
    // Only a name clash is worth another draw; a missing folder or a full disk would fail again.
    if (errno != EEXIST) return unexpected(errno);
  }
  return unexpected(EEXIST);
}

// Gives the open file a name in `folder`, which must be on the same file system, since a hard link
// cannot cross to another.
expected<std::filesystem::path, int> name_unnamed_file(int fd, const std::filesystem::path& folder, TempNaming naming) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path path = folder / temp_name(naming);
    // AT_EMPTY_PATH needs a capability most users lack; the /proc link works for everyone.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return path;
    // Tried only when the first linkat failed for a reason other than a clash. If this one
    // clashes, errno becomes EEXIST and the loop draws a new name.
    if (errno != EEXIST && ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return path;
    if (errno != EEXIST) return unexpected(errno);
  }
  return unexpected(EEXIST);
}

// Permissions the published file should have: those of the regular file it replaces, else what a
// plain creation would give, for example 0666 with umask 022 makes 0644.
mode_t replacement_mode(const std::filesystem::path& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0666 & ~current_umask();
}

// A rename lasts through a power cut only once the folder that holds the entry is on disk too.
expected<void, int> sync_folder(const std::filesystem::path& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return unexpected(errno);
  const int rc = ::fsync(dfd);
  const int err = errno;
  ::close(dfd);
  // These two errors mean that the file system cannot sync a folder, which counts as success
  // because nothing more can be done.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return unexpected(err);
  return {};
}

// mode_fixed_ remembers whether the caller asked for a mode; if not, publish() picks one from the
// target.
AtomicFile::AtomicFile(TempFileHandle handle, std::filesystem::path folder, const TempFileOptions& options)
    : fd_(handle.fd), folder_(std::move(folder)), path_(std::move(handle.path)), naming_(options.naming),
      mode_fixed_(options.mode.has_value()) {}

expected<AtomicFile, int> AtomicFile::create(const std::filesystem::path& folder, const TempFileOptions& options) {
  auto handle = open_temp_file(folder, options);
  if (!handle) return unexpected(handle.error());
  return AtomicFile(std::move(*handle), folder, options);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fd_(other.fd_), folder_(std::move(other.folder_)), path_(std::move(other.path_)), naming_(other.naming_),
      mode_fixed_(other.mode_fixed_), published_(other.published_) {
  // The moved-from object must neither close the descriptor nor unlink the file, as both now
  // belong to the new one.
  other.fd_ = -1;
  other.path_.clear();
  other.published_ = true;
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  // An unpublished named file is removed here; an unnamed one vanishes when its descriptor is
  // closed.
  if (!published_ && !path_.empty()) ::unlink(path_.c_str());
}

expected<void, int> AtomicFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno);
    }
    // write() may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

expected<void, int> AtomicFile::sync() const {
  if (::fsync(fd_) != 0) return unexpected(errno);
  return {};
}

expected<void, PublishError> AtomicFile::publish(const std::filesystem::path& target) {
  // Done while the file is still hidden, so the target never shows up with the temporary file's
  // tighter mode.
  if (!mode_fixed_ && ::fchmod(fd_, replacement_mode(target)) != 0) return unexpected(PublishError{errno, false});
  if (path_.empty()) {
    // linkat cannot replace a file, so the unnamed file gets a hidden name for the rename.
    auto named = name_unnamed_file(fd_, folder_, naming_);
    if (!named) return unexpected(PublishError{named.error(), false});
    // Stored before the rename, so that the destructor removes the name if the rename fails.
    path_ = std::move(*named);
  }
  if (::rename(path_.c_str(), target.c_str()) != 0) return unexpected(PublishError{errno, false});
  // Set before the folder sync: the temporary name is gone by now, and the destructor must not
  // unlink whatever may take it next.
  published_ = true;
  // The flag true tells the caller that the new content is in place and only its durability is in
  // doubt.
  if (auto synced = sync_folder(folder_of(target)); !synced) return unexpected(PublishError{synced.error(), true});
  return {};
}

expected<void, AtomicWriteError> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const TempFileOptions& options) {
  using Step = AtomicWriteError::Step;
  auto file = AtomicFile::create(folder_of(target), options);
  if (!file) return unexpected(AtomicWriteError{Step::Create, file.error()});
  if (auto written = file->write_all(bytes); !written) return unexpected(AtomicWriteError{Step::Write, written.error()});
  if (auto synced = file->sync(); !synced) return unexpected(AtomicWriteError{Step::Sync, synced.error()});
  if (auto published = file->publish(target); !published) {
    const PublishError& e = published.error();
    return unexpected(AtomicWriteError{e.renamed ? Step::SyncFolder : Step::Publish, e.os_error});
  }
  return {};
}

}  // namespace base_core
