#pragma once
// The small file-system steps the cache and the preferences share: the system's error texts,
// private folders, lock files, temporary siblings published by one rename.
#include <filesystem>
#include <string>
#include <string_view>

#include "base_core/atomic_file.hpp"
#include "base_core/expected.hpp"
#include "base_core/temp_name.hpp"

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

// The updater's temporaries: ".tmp" and six random letters or digits, always named so a write
// error can say where, made with `mode` from the start; removed unless published.
inline constexpr base_core::TempNaming kTempNaming{".tmp", ""};
inline base_core::TempFileOptions temp_options(mode_t mode) { return {kTempNaming, mode, false}; }

// Renames the temporary over target; a folder that refuses the flush that follows only loses
// the durability promise, so the error is the rename's errno.
base_core::expected<void, int> publish(base_core::AtomicFile& temp, const std::filesystem::path& target);

}  // namespace update_kit_release::os
