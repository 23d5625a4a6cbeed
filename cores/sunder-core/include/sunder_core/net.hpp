#pragma once
// Blocking HTTPS GET for manifests and model files. TLS verification is always on.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "sunder_core/error.hpp"

namespace sunder_core {

// Where a test points the client at its own loopback server: a CA file to trust and
// "host:port:address" entries whose address must be a loopback address.
struct ModelNetSeam {
  std::filesystem::path ca_file;
  std::vector<std::string> resolve;
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds request_timeout{3600};
};

struct HttpClient {
  ModelNetSeam settings;
};

// The client with a 10 s connect limit and a 3600 s limit per request.
base_core::expected<HttpClient, SunderError> build_http_client();
base_core::expected<HttpClient, SunderError> build_http_client(ModelNetSeam seam);

// A manifest or registry document is small; a body past this is refused.
inline constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t{1} << 20;
// A model file is at most what one protobuf can hold; downloads that declare no size stop here.
inline constexpr std::uint64_t kMaxModelFileBytes = std::uint64_t{1} << 32;

// GETs a whole body of at most kMaxDocumentBytes into memory (for manifests).
base_core::expected<std::string, SunderError> fetch_text(const HttpClient& client, const std::string& url);

// GETs url straight into path (no rename); a body longer than max_bytes (0: no limit) is
// refused and what was written of it removed.
base_core::expected<void, SunderError> download_to_path(const HttpClient& client, const std::string& url,
                                                        const std::filesystem::path& path,
                                                        std::uint64_t max_bytes = 0);

// True when the file's SHA-256 equals expected, ignoring ASCII letter case.
base_core::expected<bool, SunderError> sha256_file_matches(const std::filesystem::path& path,
                                                          const std::string& expected);

}  // namespace sunder_core
