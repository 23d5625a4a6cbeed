#pragma once
// A throw-away HTTPS server on 127.0.0.1 with its own CA, made at test time with openssl and
// Debian's python3. It serves files from a folder, logs every request path, and has routes
// that misbehave: /status/N, /truncate/FILE, /stall-body, and a second port that never
// finishes a TLS handshake.
#include <filesystem>
#include <string>

#include "sunder_core/net.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace sunder_core::testing {

class LoopbackServer {
public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool started() const { return port_ != 0; }
  // https://models.test:PORT/ + path
  std::string url(const std::string& path) const;
  std::string stall_url() const;
  // Puts a file the server serves at /NAME.
  void put(const std::string& name, const std::string& bytes) const;
  // Request paths seen so far, one a line.
  std::string log() const;
  // The client settings that trust the CA and resolve models.test to 127.0.0.1.
  NetSeam seam() const;
  const std::filesystem::path& dir() const { return dir_.path(); }

private:
  tolvane_testing::TempDir dir_;
  int port_ = 0;
  int stall_port_ = 0;
  int pid_ = 0;
};

}  // namespace sunder_core::testing
