#pragma once
// A temporary file beside a target, published by one rename. Where the file system allows it
// the file has no name until it is published, so a killed process leaves nothing behind;
// elsewhere it is ".tolvane-project-XXXXXX.tmp", and the destructor deletes it until `publish`
// succeeds.
#include <filesystem>
#include <string>
#include <string_view>

#include "base_core/atomic_file.hpp"
#include "base_core/expected.hpp"

namespace tolvane_engine::bundle_io {

class TempSibling {
public:
  // Creates the file in `folder` (an unnamed one where possible, else ".tolvane-project-XXXXXX.tmp"
  // with 6 random letters or digits, drawing another name on a clash), after removing this
  // folder's temporaries of ours that a killed save left more than a day ago. The error is the
  // file system's text.
  static base_core::expected<TempSibling, std::string> create(const std::filesystem::path& folder);
  int fd() const { return file_.fd(); }
  // Writes all bytes at the current position.
  base_core::expected<void, std::string> write_all(std::string_view bytes);
  // Flushes the file's data to disk.
  base_core::expected<void, std::string> sync() const;
  // Gives the file the mode of the file it replaces (or the umask's for a new one), renames it
  // over `target` and flushes the folder where it can; "cannot publish {}: {}" on a failed rename.
  base_core::expected<void, std::string> publish(const std::filesystem::path& target,
                                                 const std::string& display_name);

private:
  explicit TempSibling(base_core::AtomicFile file) : file_(std::move(file)) {}
  base_core::AtomicFile file_;
};

// The folder a target is written in: its parent, or "." when it has none.
std::filesystem::path target_folder(const std::filesystem::path& target);
// That folder as messages name it: absolute, stray bytes replaced.
std::string shown_folder(const std::filesystem::path& target);

// Fails with "output must name a regular file" when the target exists and is not one.
base_core::expected<void, std::string> check_target_is_file_or_absent(const std::filesystem::path& target);

// Deletes regular files of ours in `folder` whose names are those of our temporaries and that
// were last changed before `older_than_seconds` ago; nothing else is touched.
void remove_stale_temporaries(const std::filesystem::path& folder, long older_than_seconds);

std::string errno_text(int error);

}  // namespace tolvane_engine::bundle_io
