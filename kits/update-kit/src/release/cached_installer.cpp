// The cache folder and the checks of the installers kept in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base_core/sha256.hpp"
#include "base_core/user_folders.hpp"
#include "os_files.hpp"
#include "http_client.hpp"
#include "update_kit_release/download.hpp"

namespace update_kit_release {

// Only a Client failure with unreached_host filled in gets the plain connection advice.
// download_update fills it when the transfer broke off before an answer came; any other failure
// shows the same words as to_string.
std::string DownloadError::user_text() const {
  if (kind == Kind::Client && !unreached_host.empty()) return unreached_text(unreached_host);
  return to_string();
}

std::string DownloadError::to_string() const {
  switch (kind) {
    case Kind::NoCacheDir: return "No user cache directory";
    case Kind::Client: return text;
    case Kind::Os: return text;
    case Kind::Busy: return "Another instance is downloading this update.";
    case Kind::UnexpectedResponse: return "The download server returned an unexpected response.";
    case Kind::TooLarge: return "The update is larger than its release record.";
    case Kind::Mismatch: return "The update does not match the published SHA-256.";
    case Kind::Write: return text + " at path " + os::quoted(path);
    case Kind::Persist: return "failed to persist temporary file: " + text;
    case Kind::Stopped: return "The download was stopped.";
  }
  return text;
}

base_core::expected<std::filesystem::path, DownloadError> update_cache_dir(const ProductInfo& product) {
  const auto base = base_core::user_cache_folder();
  if (!base) return base_core::unexpected(DownloadError{DownloadError::Kind::NoCacheDir, {}, {}});
  return *base / product.maker_folder / product.product_id / "updates";
}

// A missing file, a wrong size and a failed read all come back as false: download_update then
// fetches again, and launch_installer refuses to start the file.
bool verify_file_sha256(const std::filesystem::path& path, const Download& download) {
  // lstat describes a symbolic link itself, so a link fails the S_ISREG test below even when it
  // points to a regular file.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != download.size) return false;
  // O_NOFOLLOW and a second look at the open file keep a swapped-in link or file from passing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat opened;
  // The name may mean another file by now, so type and size are tested again on the descriptor,
  // and the hash reads that same descriptor.
  bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
              static_cast<std::uint64_t>(opened.st_size) == download.size;
  const auto digest = same ? base_core::sha256_fd_hex(fd) : base_core::expected<std::string, std::string>("");
  ::close(fd);
  // The digests are compared as text, so download.sha256 must be spelled just as sha256_fd_hex
  // spells it, letter case included.
  return same && digest && *digest == download.sha256;
}

void remove_cached_installer(const ProductInfo& product, const SemVer& version, UpdatePlatform platform) {
  const auto folder = update_cache_dir(product);
  if (!folder) return;
  const std::string name = installer_file_name(product.product_id, version.to_string(), installer_suffix(platform));
  ::unlink((*folder / name).c_str());
}

}  // namespace update_kit_release
