#pragma once
// Files that must be regular files: opened without blocking and refused after fstat when they
// are a FIFO, device or folder, so /dev/zero or a pipe can neither stall nor flood a reader;
// and read whole under a byte cap.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace base_core {

struct FileError {
  enum class Kind { Os, NotRegular, TooLarge };
  Kind kind = Kind::Os;
  int os_error = 0;         // Os: the errno value
  std::uint64_t limit = 0;  // TooLarge: the cap that was passed

  // "{system text} (os error N)", "not a regular file" or "larger than {limit} bytes".
  std::string message() const;
};

// An open regular file, read-only; closes on destruction.
class RegularFile {
 public:
  RegularFile() = default;
  explicit RegularFile(int fd) : fd_(fd) {}
  RegularFile(RegularFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RegularFile& operator=(RegularFile&& other) noexcept;
  ~RegularFile();
  int fd() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Up to `len` bytes from the current position; 0 at the end.
  expected<std::size_t, FileError> read(void* out, std::size_t len) const;
  expected<std::uint64_t, FileError> size() const;

 private:
  int fd_ = -1;
};

expected<RegularFile, FileError> open_regular_file(const std::filesystem::path& path);
// The rest of the file from its current position; TooLarge once more than `max_bytes` would be
// read, whatever the file claims its size is, and never more than that is held.
expected<std::vector<std::uint8_t>, FileError> read_capped(const RegularFile& file, std::uint64_t max_bytes);
// open_regular_file, then read_capped.
expected<std::vector<std::uint8_t>, FileError> read_regular_file(const std::filesystem::path& path,
                                                                 std::uint64_t max_bytes);

}  // namespace base_core
