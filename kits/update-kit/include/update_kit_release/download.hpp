#pragma once
// Fetching a release's installer into the per-user cache, kept only when its size and SHA-256
// match the release record.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "update_kit_release/product_info.hpp"
#include "update_kit_release/release_record.hpp"
#include "update_kit_release/semver.hpp"
#include "update_kit_release/update_net_seam.hpp"
#include "update_kit_release/update_platform.hpp"

namespace update_kit_release {

struct DownloadError {
  enum class Kind {
    NoCacheDir,          // "No user cache directory"
    Client,              // the HTTP client's text
    Os,                  // the system's text
    Busy,                // "Another instance is downloading this update."
    UnexpectedResponse,  // "The download server returned an unexpected response."
    TooLarge,            // "The update is larger than its release record."
    Mismatch,            // "The update does not match the published SHA-256."
    Write,               // the system's text + " at path " + the quoted temporary path
    Persist,             // "failed to persist temporary file: " + the system's text
    Stopped,             // "The download was stopped."
  };
  Kind kind = Kind::Os;
  std::string text;  // Client, Os, Write, Persist: the underlying text
  std::filesystem::path path;  // Write: the temporary file
  std::string unreached_host = {};  // Client: the download host, when the request never reached it

  std::string to_string() const;
  // The sentence for the user: an unreached host is told in the application's words.
  std::string user_text() const;
};

// What the download task hands in for its progress reports.
struct DownloadProgress {
  // Called with (bytes written, record size) at most once per 120 ms, and with the last piece.
  std::function<void(std::uint64_t downloaded, std::uint64_t total)> report;
  // Monotonic time of the last report; the task sets it to its own start.
  std::chrono::steady_clock::time_point last_report = std::chrono::steady_clock::now();
  // Cancelled when the application quits: the transfer ends and its temporary file is removed.
  base_core::CancelToken stop;
};

// ${XDG_CACHE_HOME:-~/.cache}/MAKER/PRODUCT/updates; creates nothing.
base_core::expected<std::filesystem::path, DownloadError> update_cache_dir(const ProductInfo& product);

// The verified installer's path in the cache folder. Reuses a verified file without a request;
// one downloading instance at a time (a second fails at once). Blocks.
base_core::expected<std::filesystem::path, DownloadError> download_update(const ProductInfo& product,
                                                                         const Download& download,
                                                                         DownloadProgress& progress,
                                                                         const UpdateNetSeam& seam = {});

// Whether path is a regular file (not a link) of exactly download.size bytes whose lower-case
// SHA-256 equals download.sha256. Every error gives false.
bool verify_file_sha256(const std::filesystem::path& path, const Download& download);

// Deletes the cached installer of that version; every error is ignored.
void remove_cached_installer(const ProductInfo& product, const SemVer& version, UpdatePlatform platform);

}  // namespace update_kit_release
