#include "http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace update_kit_release {
namespace {

using base_core::unexpected;
using Clock = std::chrono::steady_clock;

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

bool has_https_scheme(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

bool is_loopback_address(std::string_view address) {
  if (address == "[::1]") return true;
  if (!address.starts_with("127.")) return false;
  int dots = 0;
  for (char c : address) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

bool is_port(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// HOST:PORT:ADDRESS:PORT2 with a loopback ADDRESS.
bool valid_resolve_entry(std::string_view entry) {
  const auto first = entry.find(':');
  if (first == std::string_view::npos || first == 0) return false;
  const auto second = entry.find(':', first + 1);
  if (second == std::string_view::npos || !is_port(entry.substr(first + 1, second - first - 1))) return false;
  const auto last = entry.rfind(':');
  if (last <= second) return false;
  return is_loopback_address(entry.substr(second + 1, last - second - 1)) && is_port(entry.substr(last + 1));
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl = nullptr;
  const GetRequest* request = nullptr;
  Clock::time_point last_byte = Clock::now();
  std::chrono::milliseconds stall_timeout{};
  bool head_seen = false;
  bool headers_done = false;
  bool stopped_by_caller = false;
  bool stalled = false;
  bool cancelled = false;

  bool deliver_head() {
    head_seen = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> stated;
    if (length >= 0) stated = static_cast<std::uint64_t>(length);
    if (request->on_head && !request->on_head(status, stated)) stopped_by_caller = true;
    return !stopped_by_caller;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  t->last_byte = Clock::now();
  if (std::string_view(data, bytes) == "\r\n") t->headers_done = true;
  return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  t->last_byte = Clock::now();
  if (!t->head_seen && !t->deliver_head()) return 0;
  if (t->request->on_piece && !t->request->on_piece(std::string_view(data, bytes))) {
    t->stopped_by_caller = true;
    return 0;
  }
  return bytes;
}

// Called about once a second while idle: the stall limit and the stop signal live here.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->stop != nullptr && t->request->stop->is_cancelled()) {
    t->cancelled = true;
    return 1;
  }
  if (Clock::now() - t->last_byte > t->stall_timeout) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::string status_error_text(long status, std::string_view url) {
  std::string text = status < 500 ? "HTTP status client error (" : "HTTP status server error (";
  text.append(std::to_string(status));
  if (const std::string_view reason = reason_phrase(status); !reason.empty()) text.append(" ").append(reason);
  text.append(") for url (").append(url).append(")");
  return text;
}

base_core::expected<UpdateClient, std::string> build_update_client(const NetSeam& seam) {
  for (const std::string& entry : seam.resolve) {
    if (!valid_resolve_entry(entry))
      return unexpected("resolve entry " + entry +
                        " must have the form HOST:PORT:ADDRESS:PORT with a loopback address");
  }
  return UpdateClient{seam};
}

base_core::expected<GetEnd, std::string> http_get(const UpdateClient& client, const GetRequest& request) {
  const std::string& url = request.url;
  if (!has_https_scheme(url)) return unexpected("builder error for url (" + url + "): URL scheme is not allowed");
  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return unexpected(std::string("could not create the HTTP client"));
  std::unique_ptr<curl_slist, SlistDeleter> connect_to;
  for (const std::string& entry : client.settings.resolve) {
    curl_slist* grown = curl_slist_append(connect_to.get(), entry.c_str());
    if (grown == nullptr) return unexpected(std::string("could not create the HTTP client"));
    connect_to.release();
    connect_to.reset(grown);
  }

  Transfer t;
  t.curl = curl.get();
  t.request = &request;
  t.stall_timeout = client.settings.stall_timeout;
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.settings.connect_timeout.count()));
  if (request.total_timeout) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout->count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  if (!client.settings.ca_file.empty()) {
    // The given CA only: the build's default CA folder would otherwise be trusted beside it.
    curl_easy_setopt(c, CURLOPT_CAINFO, client.settings.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  if (connect_to) {
    curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
    // A loopback test server is reached directly, whatever proxy the machine names.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  }

  const CURLcode rc = curl_easy_perform(c);
  if (t.stopped_by_caller) return GetEnd::StoppedByCaller;
  if (t.cancelled) return GetEnd::Cancelled;
  if (rc == CURLE_OK) {
    if (!t.head_seen && !t.deliver_head()) return GetEnd::StoppedByCaller;
    return GetEnd::Complete;
  }
  std::string detail = t.stalled ? std::string("operation timed out")
                                 : (errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
  if (t.headers_done) return unexpected("error decoding response body from url (" + url + "): " + detail);
  return unexpected("error sending request for url (" + url + "): " + detail);
}

}  // namespace update_kit_release
