/*
 * Runs one GET on a fresh curl handle and turns its end into a GetEnd or an HttpsError. https_get
 * keeps a Transfer on its stack and gives its address to the header, body and progress callbacks,
 * which curl calls from inside curl_easy_perform. A callback that wants to end the transfer first
 * sets a flag there, then returns a value that makes curl abort. Afterwards the flags are read
 * before curl's own code, which could only tell that some callback gave up.
 */
#include "net_core/https_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base_core/ascii_text.hpp"

namespace net_core {
namespace {

using base_core::unexpected;
using Clock = std::chrono::steady_clock;

bool has_https_scheme(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  return base_core::equals_ignoring_ascii_case(url.substr(0, scheme.size()), scheme);
}

void init_curl_once() {
  // Threads making their first request together wait here until curl's global setup is done; it
  // has to come before the first handle.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state shared by the callbacks and https_get for one request. last_byte starts at
// construction, so a slow connect counts towards the stall limit too.
struct Transfer {
  CURL* curl = nullptr;
  const HttpsRequest* request = nullptr;
  std::uint64_t max_body_bytes = 0;
  std::uint64_t received = 0;
  Clock::time_point last_byte = Clock::now();
  std::optional<std::chrono::milliseconds> stall_timeout;
  bool head_seen = false;
  bool headers_done = false;
  bool stopped_by_caller = false;
  bool too_large = false;
  bool stalled = false;
  bool cancelled = false;

  // Runs once per request: from the first body piece, or after the transfer when there was no
  // body. curl does not pass on the body of a redirect it follows, so the status read here is the
  // final one.
  bool deliver_head() {
    head_seen = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // curl reports -1 for an unknown length, which becomes an empty optional; a stated length of 0
    // stays 0.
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
  const std::string_view line(data, bytes);
  t->last_byte = Clock::now();
  // Each answer of a redirect chain starts with its status line; only the last one's end counts.
  if (line.starts_with("HTTP/")) t->headers_done = false;
  else if (line == "\r\n") t->headers_done = true;
  // Any other count would make curl fail the transfer.
  return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  t->last_byte = Clock::now();
  // The head goes out before the size check, so the caller learns the status even of a body that
  // is too large. Returning 0 for a piece makes curl stop with a write error.
  if (!t->head_seen && !t->deliver_head()) return 0;
  // Checked before the piece is handed on, so the caller never receives more than the cap: with a
  // cap of 9, a single piece of 10 bytes is not delivered at all. Pieces delivered earlier stay
  // with the caller.
  if (t->max_body_bytes != 0 && t->received + bytes > t->max_body_bytes) {
    t->too_large = true;
    return 0;
  }
  if (t->request->on_piece && !t->request->on_piece(std::string_view(data, bytes))) {
    t->stopped_by_caller = true;
    return 0;
  }
  t->received += bytes;
  return bytes;
}

// Called about once a second while idle: the stall limit and the stop signal live here.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // Cancelling is tested first, so it wins over a stall noticed in the same call. A non-zero
  // return aborts the transfer.
  if (t->request->stop != nullptr && t->request->stop->is_cancelled()) {
    t->cancelled = true;
    return 1;
  }
  if (t->stall_timeout && Clock::now() - t->last_byte > *t->stall_timeout) {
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

using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// curl_slist_append returns the same head for a list that has one, so the owner must release it
// before reset, which would otherwise free the list it is about to hold. On failure the old list
// stays owned and is freed as usual.
bool append_all(Slist& list, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
  }
  return true;
}

}  // namespace

base_core::expected<GetEnd, HttpsError> https_get(const HttpsPolicy& policy, const HttpsRequest& request) {
  const std::string& url = request.url;
  if (!has_https_scheme(url)) return unexpected(HttpsError{HttpsError::Kind::NotHttps, {}, false});
  const auto setup_failed = unexpected(HttpsError{HttpsError::Kind::Setup, "could not create the HTTP client", false});
  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return setup_failed;
  Slist resolve;
  Slist connect_to;
  if (!append_all(resolve, policy.resolve) || !append_all(connect_to, policy.connect_to)) return setup_failed;

  // curl keeps pointers to t, errbuf and the two lists, not copies, so they must live until the
  // transfer has ended.
  Transfer t;
  t.curl = curl.get();
  t.request = &request;
  t.max_body_bytes = policy.max_body_bytes;
  t.stall_timeout = policy.stall_timeout;
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // With 0, a 302 is the final answer and ends as Complete. Otherwise one redirect beyond the
  // limit is a Transfer error.
  if (policy.max_redirects > 0) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, policy.max_redirects);
    // Redirect targets have a protocol list of their own, whose default also allows plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  } else {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  }
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(policy.connect_timeout.count()));
  if (policy.deadline) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(policy.deadline->count()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // curl calls no progress function unless NOPROGRESS is switched off, so stalls and cancelling
  // depend on this block.
  if (policy.stall_timeout || request.stop != nullptr) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  }
  if (!policy.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, policy.ca_file.c_str());
    if (policy.ca_file_only) curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  if (resolve) curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
  if (connect_to) {
    curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
    // A loopback test server is reached directly, whatever proxy the machine names.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  }

  const CURLcode rc = curl_easy_perform(c);
  if (t.stopped_by_caller) return GetEnd::StoppedByCaller;
  if (t.too_large) return GetEnd::TooLarge;
  if (t.cancelled) return GetEnd::Cancelled;
  if (rc == CURLE_OK) {
    // An answer without a body never reaches on_body, so its head is delivered here, and on_head
    // can still refuse it.
    if (!t.head_seen && !t.deliver_head()) return GetEnd::StoppedByCaller;
    return GetEnd::Complete;
  }
  // After a stall curl would only report an aborted callback, so the text is set here. errbuf
  // starts zeroed: if curl wrote nothing into it, the general text for the code is used.
  std::string detail = t.stalled ? std::string("operation timed out")
                                 : (errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
  return unexpected(HttpsError{HttpsError::Kind::Transfer, std::move(detail), t.headers_done});
}

}  // namespace net_core
