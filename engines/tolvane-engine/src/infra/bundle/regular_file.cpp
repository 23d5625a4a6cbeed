/*
 * Opens a file for reading, accepts it only if it is a regular file, and wraps the descriptor in
 * an owner that closes it. System failures come back as project errors carrying the errno text.
 */
#include "regular_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_sibling.hpp"

namespace tolvane_engine::bundle_io {

// Closes the descriptor held so far before taking the other's, and leaves the source at -1 so that
// it is not closed twice.
ReadFile& ReadFile::operator=(ReadFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

// May return fewer bytes than asked for, and 0 at the end of the file, so callers must loop. A
// read interrupted by a signal is retried.
base_core::expected<std::size_t, ProjectError> ReadFile::read(void* out, std::size_t len) const {
  for (;;) {
    ssize_t n = ::read(fd_, out, len);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return base_core::unexpected(foreign_error(errno_text(errno)));
  }
}

base_core::expected<std::uint64_t, ProjectError> ReadFile::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return base_core::unexpected(foreign_error(errno_text(errno)));
  return static_cast<std::uint64_t>(st.st_size);
}

base_core::expected<ReadFile, ProjectError> open_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return base_core::unexpected(foreign_error(errno_text(errno)));
  // Takes ownership before the checks, so the early returns below close the descriptor.
  ReadFile file(fd);
  struct stat st;
  // Checks the open descriptor, not the path, so the answer holds for the file that will be read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return base_core::unexpected(foreign_error(errno_text(errno)));
  if (!S_ISREG(st.st_mode)) return base_core::unexpected(project_error(ProjectErrorCode::NotRegularProjectFile));
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

}  // namespace tolvane_engine::bundle_io
