/*
 * Opens a path, makes sure that it is a regular file, and reads it whole up to a byte limit. The
 * check is made on the open descriptor, not on the path beforehand, so the file tested is the file
 * read. RegularFile owns that descriptor throughout, and failures come back as a FileError with an
 * errno value or the limit.
 */
#include "base_core/regular_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base_core/os_error.hpp"

namespace base_core {
namespace {

unexpected<FileError> os_failure(int error_number) {
  return unexpected(FileError{FileError::Kind::Os, error_number, 0});
}

constexpr std::size_t kReadChunk = 1 << 16;

}  // namespace

std::string FileError::message() const {
  switch (kind) {
    case Kind::Os: return os_error_text(os_error);
    case Kind::NotRegular: return "not a regular file";
    case Kind::TooLarge: return "larger than " + std::to_string(limit) + " bytes";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, or its descriptor would leak.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// A signal that interrupts the call leads to another try. Fewer bytes than asked for is a normal
// result, and only 0 means the end.
expected<std::size_t, FileError> RegularFile::read(void* out, std::size_t len) const {
  for (;;) {
    const ssize_t n = ::read(fd_, out, len);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return os_failure(errno);
  }
}

expected<std::uint64_t, FileError> RegularFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return os_failure(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

expected<RegularFile, FileError> open_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so opening a FIFO without a writer returns at once and is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return os_failure(errno);
  // Owned from here on, so that each return below closes it.
  RegularFile file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return os_failure(errno);
  if (!S_ISREG(st.st_mode)) return unexpected(FileError{FileError::Kind::NotRegular, 0, 0});
  const int flags = ::fcntl(fd, F_GETFL);
  // Non-blocking mode was wanted for the open alone; it is cleared for later reads and for whoever
  // takes the descriptor by release().
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

expected<std::vector<std::uint8_t>, FileError> read_capped(const RegularFile& file, std::uint64_t max_bytes) {
  const auto too_large = unexpected(FileError{FileError::Kind::TooLarge, 0, max_bytes});
  std::vector<std::uint8_t> bytes;
  // The size is a hint only (the file may grow while it is read); the cap is what holds.
  if (auto size = file.size(); size && *size > max_bytes) return too_large;
  else if (size) bytes.reserve(static_cast<std::size_t>(*size));
  for (;;) {
    // One byte past the cap is enough to know the file passes it.
    const std::uint64_t left = max_bytes - bytes.size();
    // With a cap of 10 the first read asks for 11 bytes. A 10-byte file gives 10, the next read
    // asks for 1, gets 0 and succeeds; an 11-byte file gives 11 and is refused.
    const std::size_t room = left >= kReadChunk ? kReadChunk : static_cast<std::size_t>(left) + 1;
    const std::size_t before = bytes.size();
    bytes.resize(before + room);
    auto n = file.read(bytes.data() + before, room);
    if (!n) return unexpected(n.error());
    // Cuts off the part of the room that the read did not fill.
    bytes.resize(before + *n);
    if (*n == 0) return bytes;
    if (bytes.size() > max_bytes) return too_large;
  }
}

expected<std::vector<std::uint8_t>, FileError> read_regular_file(const std::filesystem::path& path,
                                                                 std::uint64_t max_bytes) {
  auto file = open_regular_file(path);
  if (!file) return unexpected(file.error());
  return read_capped(*file, max_bytes);
}

}  // namespace base_core
