#pragma once
// The updater's use of the shared HTTPS client: redirects never followed, connect and stall
// limits from the seam, loopback test servers reached by connect-to entries. One blocking GET
// per call, its body handed over piece by piece.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "net_core/https_get.hpp"
#include "update_kit_release/update_net_seam.hpp"

namespace update_kit_release {

struct UpdateClient {
  UpdateNetSeam settings;
};

// Checks the seam; the error is the client's text.
base_core::expected<UpdateClient, std::string> build_update_client(const UpdateNetSeam& seam);

struct GetRequest {
  std::string url;
  std::optional<std::chrono::milliseconds> total_timeout;
  // A longer body ends the transfer with TooLarge; 0: no cap.
  std::uint64_t max_body_bytes = 0;
  // Once the final answer's status and stated length are known, before any body; false stops.
  std::function<bool(long status, std::optional<std::uint64_t> content_length)> on_head;
  // Each body piece in order; false stops.
  std::function<bool(std::string_view piece)> on_piece;
  // Cancelled: the transfer ends as soon as the client notices.
  const base_core::CancelToken* stop = nullptr;
};

using GetEnd = net_core::GetEnd;

// A GET that did not end: the client's text (refused scheme, connection, TLS, time-out, body
// read), and whether the transfer broke off before any answer came, so the host was not reached.
struct GetFailure {
  std::string text;
  bool unreached = false;
};
base_core::expected<GetEnd, GetFailure> http_get(const UpdateClient& client, const GetRequest& request);

// What the user is told of a host a request never reached, instead of the client's words.
inline std::string unreached_text(std::string_view host) {
  return "Could not connect to " + std::string(host) + ". Check the internet connection and try again.";
}

// The client's text for a failed status: "HTTP status client error (404 Not Found) for url (U)".
inline std::string status_error_text(long status, std::string_view url) {
  return net_core::status_error_text(status, url);
}

}  // namespace update_kit_release
