/*
 * Writes a file under a temporary identity and puts it in place with one rename, so readers of the
 * target see the old content or the new. The order is create, write_all, sync, publish; a caller
 * that wants the data on disk before the name appears must call sync itself. Creating also sweeps
 * the folder of old leftovers, recognised by name, owner and age. The free functions check the
 * target beforehand and word its folder and system errors for messages.
 */
#include "temp_sibling.hpp"

#include "base_core/atomic_file.hpp"
#include "base_core/os_error.hpp"
#include "base_core/temp_name.hpp"
#include "base_core/utf8.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string_view>

namespace tolvane_engine::bundle_io {
namespace {

// ".tolvane-project-XXXXXX.tmp"
constexpr base_core::TempNaming kProjectNaming{".tolvane-project-", ".tmp"};
// One day leaves alone the temporaries that another running save may still be writing.
constexpr long kStaleAfterSeconds = 24 * 60 * 60;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// ".{target}.{uuid}.{drums|other}.wav.tmp", the stem temporaries of earlier versions.
bool is_stem_temp_name(std::string_view name) {
  // Both tails have 14 characters, so the shortest name accepted has 1 + 1 + 36 + 14 = 52. That
  // minimum keeps the index of the dot before the uuid at 1 or more, so it is never the leading
  // dot.
  for (std::string_view tail : {std::string_view(".drums.wav.tmp"), std::string_view(".other.wav.tmp")}) {
    if (!name.starts_with(".") || !name.ends_with(tail) || name.size() < 1 + 1 + 36 + tail.size()) continue;
    std::string_view uuid = name.substr(name.size() - tail.size() - 36, 36);
    if (name[name.size() - tail.size() - 37] != '.') continue;
    bool ok = true;
    // The hyphens split the 36 characters into groups of 8, 4, 4, 4 and 12. Uppercase hex is
    // refused, so such a file is not deleted.
    for (std::size_t i = 0; i < uuid.size() && ok; ++i)
      ok = (i == 8 || i == 13 || i == 18 || i == 23) ? uuid[i] == '-' : is_lower_hex(uuid[i]);
    if (ok) return true;
  }
  return false;
}

}  // namespace

std::string errno_text(int error) {
  // A used-up quota reads the same as a full disk to the user.
  if (error == ENOSPC || error == EDQUOT) return "the disk is full";
  return base_core::os_error_text(error);
}

std::filesystem::path target_folder(const std::filesystem::path& target) { return base_core::folder_of(target); }

std::string shown_folder(const std::filesystem::path& target) {
  std::error_code ec;
  // For a bare file name in /home/u the folder "." becomes "/home/u/." and then "/home/u/", whose
  // last slash is dropped below. A lone "/" is kept. If no absolute path can be made, the folder
  // is shown as given.
  const std::filesystem::path folder = std::filesystem::absolute(target_folder(target), ec);
  std::string text = base_core::utf8_lossy((ec ? target_folder(target) : folder.lexically_normal()).native());
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

base_core::expected<void, std::string> check_target_is_file_or_absent(const std::filesystem::path& target) {
  struct stat st;
  // Any lstat failure passes as absent, leaving the error to the later create or publish. For a
  // link, the second stat overwrites st with what the link points to: a link to a folder is
  // refused, a dangling one passes.
  if (::lstat(target.c_str(), &st) == 0) {
    // A link to a regular file is replaced by the rename, as any file would be.
    if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return base_core::unexpected(std::string("output must name a regular file"));
  }
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& folder, long older_than_seconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // Working through the open folder's descriptor keeps the stat and the unlink in the folder being
  // listed, even if its path is renamed meanwhile.
  const int dfd = ::dirfd(dir);
  const std::time_t cutoff = std::time(nullptr) - older_than_seconds;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!base_core::is_temp_name(name, kProjectNaming) && !is_stem_temp_name(name)) continue;
    struct stat st;
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // At time 100000 with a limit of 86400 the cutoff is 13600: a file last changed at 13599 goes,
    // one at 13600 stays.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime >= cutoff) continue;
    ::unlinkat(dfd, entry->d_name, 0);
  }
  ::closedir(dir);
}

base_core::expected<TempSibling, std::string> TempSibling::create(const std::filesystem::path& folder) {
  // The sweep reports nothing, so a folder that cannot be listed or cleaned does not by itself
  // stop the save.
  remove_stale_temporaries(folder, kStaleAfterSeconds);
  // The mode is settled at publish; until then only we may read what is being written.
  auto file = base_core::AtomicFile::create(folder, {kProjectNaming, std::nullopt, true});
  if (!file) return base_core::unexpected(errno_text(file.error()));
  return TempSibling(std::move(*file));
}

base_core::expected<void, std::string> TempSibling::write_all(std::string_view bytes) {
  if (auto written = file_.write_all(bytes); !written) return base_core::unexpected(errno_text(written.error()));
  return {};
}

base_core::expected<void, std::string> TempSibling::sync() const {
  if (auto synced = file_.sync(); !synced) return base_core::unexpected(errno_text(synced.error()));
  return {};
}

base_core::expected<void, std::string> TempSibling::publish(const std::filesystem::path& target,
                                                            const std::string& display_name) {
  auto published = file_.publish(target);
  if (published) return {};
  const base_core::PublishError& e = published.error();
  // Once renamed the new content is in place and the write has succeeded: a folder that cannot
  // be flushed (one the user may write but not read) fails nothing the rename did.
  if (e.renamed) return {};
  return base_core::unexpected("cannot publish " + display_name + ": " + errno_text(e.os_error));
}

}  // namespace tolvane_engine::bundle_io
