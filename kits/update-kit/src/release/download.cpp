/*
 * Fetches one installer into the product's cache folder and returns its path, or the reason it
 * could not. Under an exclusive lock file it clears leftovers, returns a copy that already
 * verifies without sending a request, and otherwise streams the body into a temporary file while a
 * hash and a byte count keep pace. The temporary takes the final name only once size and digest
 * match and its data is synced. The callbacks given to http_get share the temporary, the hash, the
 * count and a failure slot with the code that follows the transfer.
 */
#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "base_core/sha256.hpp"
#include "http_client.hpp"
#include "base_core/os_error.hpp"
#include "os_files.hpp"
#include "update_kit_release/download.hpp"

namespace update_kit_release {
namespace {

using base_core::unexpected;
using Kind = DownloadError::Kind;
using Clock = std::chrono::steady_clock;

// Least time between two progress reports; the piece that completes the download is reported
// regardless.
constexpr auto kReportInterval = std::chrono::milliseconds(120);

DownloadError error(Kind kind, std::string text = {}, std::filesystem::path path = {}) {
  return DownloadError{kind, std::move(text), std::move(path)};
}
DownloadError os_error(int err) { return error(Kind::Os, base_core::os_error_text(err)); }

// Temporaries left by an instance that died mid-download; only called under the download lock,
// so none of them belongs to a running download.
void remove_stale_temporaries(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (base_core::is_temp_name(entry->d_name, os::kTempNaming)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

base_core::expected<std::filesystem::path, DownloadError> download_update(const ProductInfo& product,
                                                                         const Download& download,
                                                                         DownloadProgress& progress,
                                                                         const UpdateNetSeam& seam) {
  const std::filesystem::path folder = TRY(update_cache_dir(product));
  // Built before any folder is made, so a refused connect-to entry leaves nothing on disk.
  auto client = build_update_client(seam);
  if (!client) return unexpected(error(Kind::Client, std::move(client).error()));
  if (auto made = os::create_private_folders(folder); !made) return unexpected(os_error(made.error()));
  // The lock lasts until the function returns. It is declared before the temporary and so
  // destroyed after it, which means an unpublished temporary is removed while the lock is still
  // held.
  auto lock = os::LockFile::open(folder / "download.lock");
  if (!lock) return unexpected(os_error(lock.error()));
  if (auto held = lock->try_lock(); !held) {
    // Only a lock someone else holds means another download; any other failure is the system's.
    if (held.error() == EWOULDBLOCK) return unexpected(error(Kind::Busy));
    return unexpected(os_error(held.error()));
  }
  remove_stale_temporaries(folder);

  const std::filesystem::path target = folder / download.file_name;
  if (verify_file_sha256(target, download)) return target;

  // Made in the target's own folder so that publishing is a plain rename. Mode 0700 carries the
  // execute bit, which the hand-off script needs to run the installer directly.
  auto temp = base_core::AtomicFile::create(folder, os::temp_options(0700));
  if (!temp) return unexpected(os_error(temp.error()));

  base_core::Sha256 digest;
  std::uint64_t count = 0;
  // The reason a callback had for stopping the transfer; returning false alone could not tell it.
  std::optional<DownloadError> failed;
  GetRequest request;
  request.url = download.url;
  // The whole download: the grace plus its size at the slowest rate still worth waiting for.
  request.total_timeout =
      net_core::transfer_deadline(download.size, seam.min_download_bytes_per_second, seam.download_grace);
  request.max_body_bytes = download.size;
  request.stop = &progress.stop;
  request.on_head = [&](long status, std::optional<std::uint64_t> length) {
    // A reply that states no length is let through, since the body cap and the final count still
    // bound it. With a size of 1000, a stated length of 999 is refused before any body is written.
    if (status != 200 || (length && *length != download.size)) failed = error(Kind::UnexpectedResponse);
    return !failed;
  };
  request.on_piece = [&](std::string_view piece) {
    count += piece.size();
    if (auto written = temp->write_all(piece); !written) {
      failed = error(Kind::Write, base_core::os_error_text(written.error()), temp->path());
      return false;
    }
    digest.update(piece);
    const auto now = Clock::now();
    // If pieces come 50 ms apart after a report, those at 50 and 100 ms pass silently and the one
    // at 150 ms is reported.
    if (count == download.size || now - progress.last_report >= kReportInterval) {
      if (progress.report) progress.report(count, download.size);
      progress.last_report = now;
    }
    return true;
  };
  auto ended = http_get(*client, request);
  if (!ended) {
    DownloadError failed = error(Kind::Client, std::move(ended.error().text));
    if (ended.error().unreached) failed.unreached_host = product.download_host;
    return unexpected(std::move(failed));
  }
  // Looked at before *ended, so a callback's own reason wins over whatever end the client gives
  // for a transfer the callback stopped.
  if (failed) return unexpected(*failed);
  if (*ended == GetEnd::TooLarge) return unexpected(error(Kind::TooLarge));
  if (*ended == GetEnd::Cancelled) return unexpected(error(Kind::Stopped));
  // A short body already fails on the count, and the digest is then not computed to its end.
  if (count != download.size || digest.finish_hex() != download.sha256) return unexpected(error(Kind::Mismatch));
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (auto synced = temp->sync(); !synced) return unexpected(os_error(synced.error()));
  if (auto placed = os::publish(*temp, target); !placed)
    return unexpected(error(Kind::Persist, base_core::os_error_text(placed.error())));
  return target;
}

}  // namespace update_kit_release
