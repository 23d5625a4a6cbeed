#include "temp_sibling.hpp"

#include "base_core/os_error.hpp"
#include "base_core/utf8.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string_view>

namespace tolvane_engine::bundle_io {
namespace {

constexpr std::string_view kTempPrefix = ".tolvane-project-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr long kStaleAfterSeconds = 24 * 60 * 60;

std::string random_suffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string s(6, 'A');
  for (char& c : s) c = kAlphabet[pick(rng)];
  return s;
}

std::string temp_name() { return std::string(kTempPrefix) + random_suffix() + std::string(kTempSuffix); }

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// ".tolvane-project-XXXXXX.tmp"
bool is_project_temp_name(std::string_view name) {
  if (name.size() != kTempPrefix.size() + 6 + kTempSuffix.size()) return false;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  for (char c : name.substr(kTempPrefix.size(), 6))
    if (!is_alnum(c)) return false;
  return true;
}

// ".{target}.{uuid}.{drums|other}.wav.tmp", the stem temporaries of earlier versions.
bool is_stem_temp_name(std::string_view name) {
  for (std::string_view tail : {std::string_view(".drums.wav.tmp"), std::string_view(".other.wav.tmp")}) {
    if (!name.starts_with(".") || !name.ends_with(tail) || name.size() < 1 + 1 + 36 + tail.size()) continue;
    std::string_view uuid = name.substr(name.size() - tail.size() - 36, 36);
    if (name[name.size() - tail.size() - 37] != '.') continue;
    bool ok = true;
    for (std::size_t i = 0; i < uuid.size() && ok; ++i)
      ok = (i == 8 || i == 13 || i == 18 || i == 23) ? uuid[i] == '-' : is_lower_hex(uuid[i]);
    if (ok) return true;
  }
  return false;
}

base_core::expected<void, std::string> sync_folder(const std::filesystem::path& folder) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return base_core::unexpected(errno_text(errno));
  int rc = ::fsync(dfd);
  int err = errno;
  ::close(dfd);
  // Some file systems refuse fsync on folders; the rename itself has happened then.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) return base_core::unexpected(errno_text(err));
  return {};
}

// The process's umask without changing it (umask(2) can only be read by setting it).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
  }
  return 022;
}

// What the published file's mode should be: the replaced file's, or a new file's under the umask.
mode_t published_mode(const std::filesystem::path& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0666 & ~current_umask();
}

// Gives the unnamed file a hidden name in its folder so that it can be renamed over the target.
base_core::expected<std::filesystem::path, std::string> link_unnamed(int fd, const std::filesystem::path& folder) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::filesystem::path path = folder / temp_name();
    // AT_EMPTY_PATH needs a capability most users lack; the /proc link works for everyone.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return path;
    if (errno != EEXIST && ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return path;
    if (errno != EEXIST) return base_core::unexpected(errno_text(errno));
  }
  return base_core::unexpected(errno_text(EEXIST));
}

}  // namespace

std::string errno_text(int error) { return base_core::os_error_text(error); }

std::filesystem::path target_folder(const std::filesystem::path& target) {
  std::filesystem::path parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::string shown_folder(const std::filesystem::path& target) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(target_folder(target), ec);
  std::string text = base_core::utf8_lossy((ec ? target_folder(target) : folder.lexically_normal()).native());
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

base_core::expected<void, std::string> check_target_is_file_or_absent(const std::filesystem::path& target) {
  struct stat st;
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
  const int dfd = ::dirfd(dir);
  const std::time_t cutoff = std::time(nullptr) - older_than_seconds;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!is_project_temp_name(name) && !is_stem_temp_name(name)) continue;
    struct stat st;
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime >= cutoff) continue;
    ::unlinkat(dfd, entry->d_name, 0);
  }
  ::closedir(dir);
}

base_core::expected<TempSibling, std::string> TempSibling::create(const std::filesystem::path& folder) {
  remove_stale_temporaries(folder, kStaleAfterSeconds);
  // The mode is settled at publish; until then only we may read what is being written.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return TempSibling(fd, folder, {});
  // Refused where the file system or kernel has no unnamed files; any other error is real.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return base_core::unexpected(errno_text(errno));
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::filesystem::path path = folder / temp_name();
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return TempSibling(fd, folder, std::move(path));
    if (errno != EEXIST) return base_core::unexpected(errno_text(errno));
  }
  return base_core::unexpected(errno_text(EEXIST));
}

TempSibling::TempSibling(TempSibling&& other) noexcept
    : fd_(other.fd_), folder_(std::move(other.folder_)), path_(std::move(other.path_)), published_(other.published_) {
  other.fd_ = -1;
  other.path_.clear();
  other.published_ = true;
}

TempSibling::~TempSibling() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_ && !path_.empty()) ::unlink(path_.c_str());
}

base_core::expected<void, std::string> TempSibling::sync() const {
  if (::fsync(fd_) != 0) return base_core::unexpected(errno_text(errno));
  return {};
}

base_core::expected<void, std::string> TempSibling::publish(const std::filesystem::path& target,
                                                            const std::string& display_name) {
  const auto failed = [&](int err) { return base_core::unexpected("cannot publish " + display_name + ": " + errno_text(err)); };
  if (::fchmod(fd_, published_mode(target)) != 0) return failed(errno);
  if (path_.empty()) {
    // linkat cannot replace a file, so the unnamed file gets a hidden name for the rename.
    auto linked = link_unnamed(fd_, folder_);
    if (!linked) return base_core::unexpected("cannot publish " + display_name + ": " + linked.error());
    path_ = std::move(*linked);
  }
  if (::rename(path_.c_str(), target.c_str()) != 0) return failed(errno);
  published_ = true;
  return sync_folder(target_folder(target));
}

}  // namespace tolvane_engine::bundle_io
