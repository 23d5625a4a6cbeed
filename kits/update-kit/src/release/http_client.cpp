/*
 * Joins the updater's settings and one request into a policy for the shared HTTPS client, and
 * turns that client's errors into the updater's own texts. build_update_client checks the
 * connect-to entries once and keeps a client only if they pass; http_get relies on that and
 * applies them as they are.
 */
#include "http_client.hpp"

namespace update_kit_release {
namespace {

using base_core::unexpected;

// Checks the form alone: one to five decimal digits, with no look at the number they make.
bool is_port(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// HOST:PORT:ADDRESS:PORT2 with a loopback ADDRESS; an IPv6 one in brackets, as curl reads it.
bool valid_connect_to_entry(std::string_view entry) {
  const auto first = entry.find(':');
  if (first == std::string_view::npos || first == 0) return false;
  const auto second = entry.find(':', first + 1);
  if (second == std::string_view::npos || !is_port(entry.substr(first + 1, second - first - 1))) return false;
  // Sought from the end because a bracketed address has colons of its own. In
  // "host:443:[::1]:8443" the colons found are at 4, 8 and 14, leaving "[::1]" and "8443".
  const auto last = entry.rfind(':');
  // In "host:443:8443" the last colon is also the second, so there is no address between them.
  if (last <= second) return false;
  const std::string_view address = entry.substr(second + 1, last - second - 1);
  // The prefix holds the unbracketed form to 127.x addresses: a bare "::1" is refused whatever
  // is_loopback_address makes of it.
  const bool loopback = address == "[::1]" || (address.starts_with("127.") && net_core::is_loopback_address(address));
  return loopback && is_port(entry.substr(last + 1));
}

}  // namespace

base_core::expected<UpdateClient, std::string> build_update_client(const UpdateNetSeam& seam) {
  for (const std::string& entry : seam.connect_to) {
    if (!valid_connect_to_entry(entry))
      return unexpected("resolve entry " + entry +
                        " must have the form HOST:PORT:ADDRESS:PORT with a loopback address");
  }
  return UpdateClient{seam};
}

base_core::expected<GetEnd, GetFailure> http_get(const UpdateClient& client, const GetRequest& request) {
  const std::string& url = request.url;
  net_core::HttpsPolicy policy;
  policy.ca_file = client.settings.ca_file;
  // The given CA only: the build's default CA folder would otherwise be trusted beside it.
  policy.ca_file_only = true;
  policy.connect_to = client.settings.connect_to;
  policy.connect_timeout = client.settings.connect_timeout;
  policy.deadline = request.total_timeout;
  policy.stall_timeout = client.settings.stall_timeout;
  policy.max_redirects = 0;
  policy.max_body_bytes = request.max_body_bytes;
  const net_core::HttpsRequest get{url, request.on_head, request.on_piece, request.stop};
  auto ended = net_core::https_get(policy, get);
  // TooLarge and Cancelled come back as values, not errors, so callers must test for them before
  // using the body.
  if (ended) return *ended;
  const net_core::HttpsError& e = ended.error();
  switch (e.kind) {
    case net_core::HttpsError::Kind::NotHttps:
      return unexpected(GetFailure{"builder error for url (" + url + "): URL scheme is not allowed"});
    case net_core::HttpsError::Kind::Setup: return unexpected(GetFailure{e.detail});
    case net_core::HttpsError::Kind::Transfer: break;
  }
  // Once the headers are in, the host has answered, so unreached stays false. A transfer that
  // failed earlier sets it, and the callers then name the host to the user.
  if (e.headers_done) return unexpected(GetFailure{"error decoding response body from url (" + url + "): " + e.detail});
  return unexpected(GetFailure{"error sending request for url (" + url + "): " + e.detail, true});
}

}  // namespace update_kit_release
