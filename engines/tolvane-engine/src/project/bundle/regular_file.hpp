#pragma once
// Opening files for reading that must be regular files (a FIFO, device or folder is refused
// before any read), with the project's error texts.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"
#include "base_core/regular_file.hpp"
#include "tolvane_engine/project/project_error.hpp"

namespace tolvane_engine::bundle_io {

// An open regular file; closes on destruction.
class ReadFile {
public:
  ReadFile() = default;
  explicit ReadFile(int fd) : file_(fd) {}
  explicit ReadFile(base_core::RegularFile file) : file_(std::move(file)) {}
  int fd() const { return file_.fd(); }
  int release() { return file_.release(); }
  // Up to `len` bytes; 0 at the end. The file system's text on failure.
  base_core::expected<std::size_t, ProjectError> read(void* out, std::size_t len) const;
  base_core::expected<std::uint64_t, ProjectError> size() const;

private:
  base_core::RegularFile file_;
};

// The file system's text when the file cannot be opened; NotRegularProjectFile when it is no
// regular file (opened without blocking, so a FIFO with no writer does not hang us).
base_core::expected<ReadFile, ProjectError> open_regular_file(const std::filesystem::path& path);

}  // namespace tolvane_engine::bundle_io
