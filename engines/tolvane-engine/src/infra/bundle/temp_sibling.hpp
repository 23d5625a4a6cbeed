#pragma once
// A temporary file beside a target, published by one rename. Until `publish` succeeds the
// destructor deletes it, so a failed write leaves only the previous target behind.
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"

namespace tolvane_engine::bundle_io {

class TempSibling {
public:
  // Creates ".tolvane-project-XXXXXX.tmp" (6 random letters or digits) in `folder`, drawing
  // another name on a clash. The error is the file system's text.
  static base_core::expected<TempSibling, std::string> create(const std::filesystem::path& folder);
  TempSibling(TempSibling&&) noexcept;
  TempSibling& operator=(TempSibling&&) = delete;
  ~TempSibling();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Flushes the file's data to disk.
  base_core::expected<void, std::string> sync() const;
  // Renames over `target` and flushes the folder; "cannot publish {}: {}" on a failed rename.
  base_core::expected<void, std::string> publish(const std::filesystem::path& target,
                                                 const std::string& display_name);

private:
  TempSibling(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
  bool published_ = false;
};

// The folder a target is written in: its parent, or "." when it has none.
std::filesystem::path target_folder(const std::filesystem::path& target);

// Fails with "output must name a regular file" when the target exists and is not one.
base_core::expected<void, std::string> check_target_is_file_or_absent(const std::filesystem::path& target);

std::string errno_text(int error);

}  // namespace tolvane_engine::bundle_io
