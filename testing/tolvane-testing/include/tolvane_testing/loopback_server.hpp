#pragma once
// A throw-away HTTPS server on 127.0.0.1 with its own CA, made at test time with openssl and
// Debian's python3 (no key is kept anywhere). Its certificate names the given hosts. It serves
// files from a folder and answers set per path, logs every request with its headers, and has
// routes that misbehave: /status/N, /truncate/FILE, /stall-body, /trickle-head/N (a header
// line every 0.3 s, stating length N), /trickle-body/N (N bytes, one every 0.3 s), and a second
// port that never finishes a TLS handshake.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tolvane_testing/fixtures.hpp"

namespace tolvane_testing {

class LoopbackServer {
public:
  explicit LoopbackServer(std::vector<std::string> hosts = {"models.test"});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool started() const { return port_ != 0; }
  int port() const { return port_; }
  // https://HOST:PORT/ + path, HOST the first of the certificate's hosts.
  std::string url(const std::string& path) const;
  std::string stall_url() const;
  std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
  // "HOST:PORT:127.0.0.1" for every host and both ports (curl's --resolve form).
  std::vector<std::string> resolve_entries() const;
  // "HOST:443:127.0.0.1:PORT": connections to the host's default port reach this server.
  std::string connect_to(const std::string& host) const;

  // Serves bytes at any path whose last part is name.
  void put(const std::string& name, const std::string& bytes) const;

  struct Answer {
    int status = 200;
    std::string body = {};
    // Content-Length is the body's size plus length_delta; without it the body goes chunked.
    bool states_length = true;
    std::int64_t length_delta = 0;
    // With a stated length: sends only this many bytes of the body, then keeps the connection
    // open for 60 s (-1: the whole body).
    std::int64_t hold_after = -1;
    std::vector<std::pair<std::string, std::string>> headers = {};
  };
  // Answers requests for path (the query ignored) with answer; replaces an earlier one.
  void answer(const std::string& path, const Answer& answer);

  struct Request {
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    // The value of a header by case-insensitive name, or nullptr.
    const std::string* header(std::string_view name) const;
  };
  // Every request so far, in order.
  std::vector<Request> requests() const;
  // Request targets so far, one a line.
  std::string log() const;
  const std::filesystem::path& dir() const { return dir_.path(); }

private:
  TempDir dir_;
  std::vector<std::string> hosts_;
  int port_ = 0;
  int stall_port_ = 0;
  int pid_ = 0;
  int answers_ = 0;
};

}  // namespace tolvane_testing
