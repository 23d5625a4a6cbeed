#pragma once
// The small file-system steps the cache and the preferences share: the system's error texts,
// private folders, lock files, temporary siblings published by one rename.
#include <filesystem>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"

namespace update_kit_release::os {

// A path the way error texts quote it: in double quotes, backslashes and quotes escaped.
std::string quoted(const std::filesystem::path& path);

// Creates the folder and its missing parents with mode 0700; the error is errno.
base_core::expected<void, int> create_private_folders(const std::filesystem::path& folder);

// An open lock file (O_CLOEXEC, created empty when missing, never truncated); closing releases
// any lock taken on it.
class LockFile {
public:
  static base_core::expected<LockFile, int> open(const std::filesystem::path& path);
  LockFile(LockFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LockFile& operator=(LockFile&&) = delete;
  ~LockFile();
  // Exclusive lock of the whole file, waiting for other holders; the error is errno.
  base_core::expected<void, int> lock();
  // Exclusive lock without waiting: EWOULDBLOCK when another holder has it.
  base_core::expected<void, int> try_lock();

private:
  explicit LockFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// ".tmp" and six random letters and digits, in a folder; deleted unless published.
class TempFile {
public:
  static base_core::expected<TempFile, int> create(const std::filesystem::path& folder, unsigned mode);
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  // Writes all bytes; the error is errno.
  base_core::expected<void, int> write_all(std::string_view bytes);
  base_core::expected<void, int> sync();
  // Renames over target, then flushes the folder's entry; the error is the rename's errno.
  base_core::expected<void, int> publish(const std::filesystem::path& target);

private:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
  bool published_ = false;
};

// Whether a file name has the temporary form ".tmp" + six letters or digits.
bool is_temp_name(std::string_view name);

// $XDG_CONFIG_HOME or $XDG_CACHE_HOME when absolute, else ~/.config or ~/.cache; empty when
// there is no home folder.
std::filesystem::path user_config_dir();
std::filesystem::path user_cache_dir();

}  // namespace update_kit_release::os
