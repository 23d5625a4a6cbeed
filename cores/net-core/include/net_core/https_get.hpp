#pragma once
// Blocking HTTPS GET over libcurl: https only (redirects too), TLS always verified, no header of
// our own. The body is handed over piece by piece; the limits are the caller's.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"

namespace net_core {

struct HttpsPolicy {
  // A CA file trusted instead of the system's store; empty: the system's store.
  std::filesystem::path ca_file;
  // With ca_file: the build's default CA folder is not trusted beside it either.
  bool ca_file_only = false;
  // "HOST:PORT:ADDRESS" entries: HOST:PORT is looked up as ADDRESS.
  std::vector<std::string> resolve;
  // "HOST:PORT:ADDRESS:PORT2" entries: connections to HOST:PORT go to ADDRESS:PORT2, never
  // through a proxy.
  std::vector<std::string> connect_to;
  std::chrono::milliseconds connect_timeout{10'000};
  // The whole request, redirects included; none: no overall deadline.
  std::optional<std::chrono::milliseconds> deadline;
  // The longest wait without a byte of the answer; none: no such limit.
  std::optional<std::chrono::milliseconds> stall_timeout;
  // Redirects followed, each to https only; 0: a redirect is the answer.
  long max_redirects = 0;
  // A body longer than this ends the transfer with TooLarge; 0: no cap.
  std::uint64_t max_body_bytes = 0;
};

struct HttpsRequest {
  std::string url;
  // Once the final answer's status and stated length are known, before any body; false stops.
  std::function<bool(long status, std::optional<std::uint64_t> content_length)> on_head;
  // Each body piece in order; false stops.
  std::function<bool(std::string_view piece)> on_piece;
  // Cancelled: the transfer ends as soon as the client notices.
  const base_core::CancelToken* stop = nullptr;
};

enum class GetEnd { Complete, StoppedByCaller, Cancelled, TooLarge };

struct HttpsError {
  enum class Kind { NotHttps, Setup, Transfer };
  Kind kind = Kind::Setup;
  // Transfer: the client's text ("operation timed out" after a stall).
  std::string detail;
  // Transfer: every header of the answer had arrived, so it failed reading the body.
  bool headers_done = false;
};

base_core::expected<GetEnd, HttpsError> https_get(const HttpsPolicy& policy, const HttpsRequest& request);

// The text for a failed status: "HTTP status client error (404 Not Found) for url (U)".
std::string status_error_text(long status, std::string_view url);

// 127.x.y.z, ::1 or [::1].
bool is_loopback_address(std::string_view address);

// The deadline of a body of `bytes` that must arrive at no less than `min_bytes_per_second`,
// plus `grace`; saturating at about 35 years, what curl takes.
std::chrono::milliseconds transfer_deadline(std::uint64_t bytes, std::uint64_t min_bytes_per_second,
                                            std::chrono::milliseconds grace);

}  // namespace net_core
