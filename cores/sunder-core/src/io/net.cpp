#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "sunder_core/net.hpp"

#include "base_core/os_error.hpp"

namespace sunder_core {
namespace {

using base_core::unexpected;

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

std::string status_error(long code, const std::string& url) {
  std::string text = code < 500 ? "HTTP status client error (" : "HTTP status server error (";
  text.append(std::to_string(code));
  const std::string_view reason = reason_phrase(code);
  if (!reason.empty()) text.append(" ").append(reason);
  text.append(") for url (").append(url).append(")");
  return text;
}

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

bool is_loopback_address(std::string_view address) {
  if (address.starts_with('[') && address.ends_with(']')) address = address.substr(1, address.size() - 2);
  if (address == "::1") return true;
  if (!address.starts_with("127.")) return false;
  int dots = 0;
  for (char c : address) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Receives a body: into memory, or into the ".part" file opened only once a good status is known.
struct Sink {
  CURL* curl = nullptr;
  std::string* memory = nullptr;
  std::filesystem::path part_path;
  std::FILE* file = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  long failed_status = 0;
  bool too_large = false;
  std::string io_error;

  bool status_is_failure() {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400 && code <= 599) failed_status = code;
    return failed_status != 0;
  }
  bool open_file() {
    if (file != nullptr || memory != nullptr) return true;
    file = std::fopen(part_path.c_str(), "wb");
    if (file == nullptr) {
      io_error = base_core::os_error_text(errno);
      return false;
    }
    return true;
  }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->status_is_failure()) return 0;
  if (sink->max_bytes != 0 && sink->received + bytes > sink->max_bytes) {
    sink->too_large = true;
    return 0;
  }
  if (!sink->open_file()) return 0;
  if (sink->memory != nullptr) {
    sink->memory->append(data, bytes);
  } else if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
    sink->io_error = std::error_code(errno, std::generic_category()).message();
    return 0;
  }
  sink->received += bytes;
  return bytes;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

base_core::expected<void, SunderError> perform_get(const HttpClient& client, const std::string& url, Sink& sink) {
  if (!is_https(url))
    return unexpected(SunderError::other("refusing to fetch " + url + ": only https addresses are allowed"));
  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return unexpected(SunderError::other("could not create the HTTP client"));
  std::unique_ptr<curl_slist, SlistDeleter> resolve;
  for (const std::string& entry : client.settings.resolve) {
    curl_slist* grown = curl_slist_append(resolve.get(), entry.c_str());
    if (grown == nullptr) return unexpected(SunderError::other("could not create the HTTP client"));
    resolve.release();
    resolve.reset(grown);
  }
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  sink.curl = c;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.settings.connect_timeout.count() * 1000));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(client.settings.request_timeout.count() * 1000));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (!client.settings.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, client.settings.ca_file.c_str());
  if (resolve) curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());

  const CURLcode rc = curl_easy_perform(c);
  if (sink.failed_status != 0 || (rc == CURLE_OK && sink.status_is_failure()))
    return unexpected(SunderError::other(status_error(sink.failed_status, url)));
  if (sink.too_large)
    return unexpected(SunderError::other("download from " + url + " exceeds its declared size of " +
                                         std::to_string(sink.max_bytes) + " bytes"));
  if (!sink.io_error.empty()) return unexpected(SunderError::other(sink.io_error));
  if (rc != CURLE_OK) {
    const std::string detail = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    return unexpected(SunderError::other("error sending request for url (" + url + "): " + detail));
  }
  return {};
}

}  // namespace

base_core::expected<HttpClient, SunderError> build_http_client() { return build_http_client(NetSeam{}); }

base_core::expected<HttpClient, SunderError> build_http_client(NetSeam seam) {
  for (const std::string& entry : seam.resolve) {
    const auto colon = entry.find(':');
    const auto second = colon == std::string::npos ? std::string::npos : entry.find(':', colon + 1);
    if (second == std::string::npos || !is_loopback_address(std::string_view(entry).substr(second + 1)))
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
  if (fetched && !sink.open_file()) fetched = unexpected(SunderError::other(sink.io_error));
  bool closed = true;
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

base_core::expected<void, SunderError> download_to_file(const HttpClient& client, const std::string& url,
                                                        const std::filesystem::path& destination,
                                                        std::uint64_t max_bytes) {
  std::filesystem::path part = destination;
  part.replace_extension("part");
  TRY_VOID(download_to_path(client, url, part, max_bytes));
  // rename replaces an existing destination in one step, so no reader sees it missing.
  std::error_code ec;
  std::filesystem::rename(part, destination, ec);
  if (ec) return unexpected(SunderError::other(ec.message()));
  return {};
}

}  // namespace sunder_core
