#include "os_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace update_kit_release::os {
namespace {

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string random_suffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::string s(6, 'A');
  for (char& c : s) c = kAlphabet[pick(rng)];
  return s;
}

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

// A relative XDG value is invalid by the base-directory rules and is ignored.
std::filesystem::path xdg_dir(const char* variable, const char* fallback) {
  if (const char* xdg = std::getenv(variable); xdg != nullptr && xdg[0] == '/') return xdg;
  const std::filesystem::path home = home_dir();
  if (home.empty() || !home.is_absolute()) return {};
  return home / fallback;
}

int flock_retrying(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::string quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  out.push_back('"');
  return out;
}

base_core::expected<void, int> create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return base_core::unexpected(errno);
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return base_core::unexpected(errno);
  if (!S_ISDIR(st.st_mode)) return base_core::unexpected(ENOTDIR);
  return {};
}

base_core::expected<LockFile, int> LockFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return base_core::unexpected(errno);
  return LockFile(fd);
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

base_core::expected<void, int> LockFile::lock() {
  if (int err = flock_retrying(fd_, LOCK_EX)) return base_core::unexpected(err);
  return {};
}

base_core::expected<void, int> LockFile::try_lock() {
  if (int err = flock_retrying(fd_, LOCK_EX | LOCK_NB)) return base_core::unexpected(err);
  return {};
}

base_core::expected<TempFile, int> TempFile::create(const std::filesystem::path& folder, unsigned mode) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::filesystem::path path = folder / (".tmp" + random_suffix());
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The umask may have taken bits the file needs (an installer must stay executable).
      if (::fchmod(fd, mode) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return base_core::unexpected(err);
      }
      return TempFile(fd, std::move(path));
    }
    if (errno != EEXIST) return base_core::unexpected(errno);
  }
  return base_core::unexpected(EEXIST);
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), published_(other.published_) {
  other.fd_ = -1;
  other.published_ = true;
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_) ::unlink(path_.c_str());
}

base_core::expected<void, int> TempFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base_core::unexpected(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

base_core::expected<void, int> TempFile::sync() {
  if (::fsync(fd_) != 0) return base_core::unexpected(errno);
  return {};
}

base_core::expected<void, int> TempFile::publish(const std::filesystem::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return base_core::unexpected(errno);
  published_ = true;
  // The rename has happened; a folder that refuses fsync only loses the durability promise.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

bool is_temp_name(std::string_view name) {
  if (name.size() != 10 || !name.starts_with(".tmp")) return false;
  for (char c : name.substr(4))
    if (!is_alnum(c)) return false;
  return true;
}

std::filesystem::path user_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path user_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

}  // namespace update_kit_release::os
