#pragma once
// Files replaced in one step: the new content goes to a temporary sibling, is flushed to disk
// and renamed over the target, and the folder is flushed, so a reader sees the old file or the
// new one and never a part. A killed process leaves at most a temporary name (none where the
// file system has unnamed files) that the next run can recognise and remove.
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

#include "base_core/expected.hpp"
#include "base_core/temp_name.hpp"

namespace base_core {

struct TempFileOptions {
  TempNaming naming;
  // Given: the file has exactly this mode from the start. None: it is made 0600 (nobody else
  // reads a half-written file) and takes, when published, the mode of the file it replaces, or
  // a new file's under the umask.
  std::optional<mode_t> mode;
  // Where the file system allows it the file has no name until it is published.
  bool unnamed_when_possible = true;
};

// An open temporary file; `path` is empty while the file has no name.
struct TempFileHandle {
  int fd = -1;
  std::filesystem::path path;
};

// Creates the file in `folder`, drawing another name on a clash; the error is errno.
expected<TempFileHandle, int> open_temp_file(const std::filesystem::path& folder, const TempFileOptions& options);
// Gives an unnamed file a temporary name in its folder, so it can be renamed over a target.
expected<std::filesystem::path, int> name_unnamed_file(int fd, const std::filesystem::path& folder, TempNaming naming);
// The mode of the regular file at `target`, else 0666 under the process's umask.
mode_t replacement_mode(const std::filesystem::path& target);
// Flushes a folder's entries; a file system that refuses fsync on folders is no error.
expected<void, int> sync_folder(const std::filesystem::path& folder);
// The folder a target lives in: its parent, or "." when it has none.
std::filesystem::path folder_of(const std::filesystem::path& target);

struct PublishError {
  int os_error = 0;
  // The rename happened and only flushing the folder failed: the new content is in place.
  bool renamed = false;
};

// A temporary sibling being written; deleted on destruction unless published.
class AtomicFile {
public:
  static expected<AtomicFile, int> create(const std::filesystem::path& folder, const TempFileOptions& options);
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  ~AtomicFile();

  int fd() const { return fd_; }
  // Empty while the file has no name.
  const std::filesystem::path& path() const { return path_; }
  // Writes all bytes at the current position; the error is errno.
  expected<void, int> write_all(std::string_view bytes);
  expected<void, int> sync() const;
  // Settles the mode (unless fixed), names an unnamed file, renames it over `target` and
  // flushes the target's folder.
  expected<void, PublishError> publish(const std::filesystem::path& target);

private:
  AtomicFile(TempFileHandle handle, std::filesystem::path folder, const TempFileOptions& options);
  int fd_ = -1;
  std::filesystem::path folder_;
  std::filesystem::path path_;
  TempNaming naming_;
  bool mode_fixed_ = false;
  bool published_ = false;
};

struct AtomicWriteError {
  enum class Step { Create, Write, Sync, Publish, SyncFolder };
  Step step = Step::Create;
  int os_error = 0;
};

// Replaces `target` with `bytes` through an AtomicFile in the target's folder (which must
// exist). On any failure before the rename the target keeps its old content and no temporary
// file is left.
expected<void, AtomicWriteError> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const TempFileOptions& options);

}  // namespace base_core
