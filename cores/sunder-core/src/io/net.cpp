/*
 * Fetches https documents into memory or onto disk. build_http_client checks the resolve entries
 * and wraps the settings; fetch_text and download_to_path then each set up a Sink and hand it to
 * perform_get, which copies the client settings into a policy, runs the transfer and turns its
 * outcome into one result. The callbacks write into the Sink by reference, so it must outlive the
 * transfer, and it carries back the failure status or write error that they met.
 */
#include "sunder_core/net.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base_core/os_error.hpp"
#include "net_core/https_get.hpp"

namespace sunder_core {
namespace {

using base_core::unexpected;

constexpr long kMaxRedirects = 10;

// Receives a body: into memory, or into the file opened only once a good status is known.
struct Sink {
  std::string* memory = nullptr;
  std::filesystem::path part_path;
  std::FILE* file = nullptr;
  std::uint64_t max_bytes = 0;
  long failed_status = 0;
  std::string io_error;

  // Repeated calls do nothing once the file is open, and memory mode never opens one. Opening
  // truncates whatever the path held, so putting it off until the first piece spares an older file
  // when the request fails early.
  bool open_file() {
    if (file != nullptr || memory != nullptr) return true;
    file = std::fopen(part_path.c_str(), "wb");
    if (file == nullptr) {
      io_error = base_core::os_error_text(errno);
      return false;
    }
    return true;
  }
  bool take(std::string_view piece) {
    if (!open_file()) return false;
    if (memory != nullptr) {
      memory->append(piece);
    } else if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      io_error = std::error_code(errno, std::generic_category()).message();
      return false;
    }
    return true;
  }
};

base_core::expected<void, SunderError> perform_get(const HttpClient& client, const std::string& url, Sink& sink) {
  net_core::HttpsPolicy policy;
  policy.ca_file = client.settings.ca_file;
  policy.resolve = client.settings.resolve;
  policy.connect_timeout = client.settings.connect_timeout;
  policy.deadline = client.settings.request_timeout;
  policy.max_redirects = kMaxRedirects;
  policy.max_body_bytes = sink.max_bytes;
  net_core::HttpsRequest request;
  request.url = url;
  request.on_head = [&](long status, std::optional<std::uint64_t>) {
    if (status >= 400 && status <= 599) sink.failed_status = status;
    return sink.failed_status == 0;
  };
  request.on_piece = [&](std::string_view piece) { return sink.take(piece); };

  const auto ended = net_core::https_get(policy, request);
  // The sink's own findings are read before the transfer's error, so a 404 is reported with its
  // status text and a full disk with the system's message, not as a general transfer failure.
  if (sink.failed_status != 0)
    return unexpected(SunderError::other(net_core::status_error_text(sink.failed_status, url)));
  if (ended && *ended == net_core::GetEnd::TooLarge)
    return unexpected(SunderError::other("download from " + url + " exceeds its declared size of " +
                                         std::to_string(sink.max_bytes) + " bytes"));
  if (!sink.io_error.empty()) return unexpected(SunderError::other(sink.io_error));
  if (!ended) {
    switch (ended.error().kind) {
      case net_core::HttpsError::Kind::NotHttps:
        return unexpected(SunderError::other("refusing to fetch " + url + ": only https addresses are allowed"));
      case net_core::HttpsError::Kind::Setup: return unexpected(SunderError::other(ended.error().detail));
      case net_core::HttpsError::Kind::Transfer:
        return unexpected(SunderError::other("error sending request for url (" + url + "): " + ended.error().detail));
    }
  }
  return {};
}

}  // namespace

base_core::expected<HttpClient, SunderError> build_http_client() { return build_http_client(ModelNetSeam{}); }

base_core::expected<HttpClient, SunderError> build_http_client(ModelNetSeam seam) {
  for (const std::string& entry : seam.resolve) {
    // Everything after the second colon is the address: "host:443:::1" leaves "::1", so the colons
    // of an IPv6 address survive. With fewer than two colons the first test already refuses the
    // entry, before npos can reach substr.
    const auto colon = entry.find(':');
    const auto second = colon == std::string::npos ? std::string::npos : entry.find(':', colon + 1);
    if (second == std::string::npos || !net_core::is_loopback_address(std::string_view(entry).substr(second + 1)))
      return unexpected(SunderError::other("resolve entry " + entry + " must name a loopback address"));
  }
  return HttpClient{std::move(seam)};
}

base_core::expected<std::string, SunderError> fetch_text(const HttpClient& client, const std::string& url) {
  std::string body;
  Sink sink;
  sink.memory = &body;
  sink.max_bytes = kMaxDocumentBytes;
  TRY_VOID(perform_get(client, url, sink));
  return body;
}

base_core::expected<void, SunderError> download_to_path(const HttpClient& client, const std::string& url,
                                                        const std::filesystem::path& path,
                                                        std::uint64_t max_bytes) {
  Sink sink;
  sink.part_path = path;
  sink.max_bytes = max_bytes;
  auto fetched = perform_get(client, url, sink);
  // An empty body may deliver no piece, so the file is created here and a successful call leaves
  // an empty file instead of none.
  if (fetched && !sink.open_file()) fetched = unexpected(SunderError::other(sink.io_error));
  bool closed = true;
  // fclose flushes buffered bytes and can fail even when each fwrite succeeded, so its result
  // counts. Closing also comes before the removal below, as some platforms refuse to delete an
  // open file.
  if (sink.file != nullptr) closed = std::fclose(sink.file) == 0;
  std::error_code ignored;
  if (!fetched) {
    // A cut-off body is worth nothing; never leave it where it could be mistaken for progress.
    if (sink.file != nullptr) std::filesystem::remove(path, ignored);
    return fetched;
  }
  if (!closed) {
    std::filesystem::remove(path, ignored);
    return unexpected(SunderError::other("could not finish writing " + path.string()));
  }
  return {};
}

}  // namespace sunder_core
