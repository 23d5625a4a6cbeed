/*
 * Helpers that work on their arguments alone, with no network and no shared state: one words a
 * failed status, one recognises a loopback address by its spelling, and one turns a body size into
 * a time limit.
 */
#include "net_core/https_get.hpp"

#include <algorithm>

namespace net_core {
namespace {

// An empty result means no phrase is known; the caller then leaves out the space as well, so 418
// gives "(418)".
std::string_view reason_phrase(long code) {
  switch (code) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

}  // namespace

std::string status_error_text(long status, std::string_view url) {
  std::string text = status < 500 ? "HTTP status client error (" : "HTTP status server error (";
  text.append(std::to_string(status));
  if (const std::string_view reason = reason_phrase(status); !reason.empty()) text.append(" ").append(reason);
  text.append(") for url (").append(url).append(")");
  return text;
}

bool is_loopback_address(std::string_view address) {
  // Brackets are removed only as a pair.
  if (address.starts_with('[') && address.ends_with(']')) address = address.substr(1, address.size() - 2);
  if (address == "::1") return true;
  if (!address.starts_with("127.")) return false;
  int dots = 0;
  for (char c : address) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  // Short forms such as "127.1" are refused, as is a host name.
  return dots == 3;
}

std::chrono::milliseconds transfer_deadline(std::uint64_t bytes, std::uint64_t min_bytes_per_second,
                                            std::chrono::milliseconds grace) {
  constexpr std::uint64_t kLongest = std::uint64_t{1} << 40;
  // A rate of 0 counts as 1, which avoids a division by zero.
  const std::uint64_t rate = std::max<std::uint64_t>(min_bytes_per_second, 1);
  // Capped before the multiplication by 1000, which therefore cannot overflow.
  const std::uint64_t whole_seconds = std::min(bytes / rate, kLongest / 1000);
  // The rest below one second: 1536 bytes at 1024 leave 512, so 500 ms. In double, because the
  // product could overflow 64 bits at a huge rate.
  const auto part_ms = static_cast<std::uint64_t>(static_cast<double>(bytes % rate) * 1000.0 / static_cast<double>(rate));
  const std::uint64_t transfer_ms = whole_seconds * 1000 + part_ms;
  const auto grace_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(grace.count(), 0));
  // Both parts are capped before they are added, so the sum stays far from overflow.
  return std::chrono::milliseconds(std::min(kLongest, std::min(kLongest, transfer_ms) + std::min(kLongest, grace_ms)));
}

}  // namespace net_core
