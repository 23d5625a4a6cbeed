#pragma once
// Where a test points the updater's HTTPS client at its own loopback server. Production code
// passes the default value; nothing here is ever read from the environment. TLS verification
// stays on in every case.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace update_kit_release {

struct UpdateNetSeam {
  // A CA file trusted instead of the system's store; empty: the system's store.
  std::filesystem::path ca_file;
  // "HOST:PORT:ADDRESS:PORT2" entries: connections to HOST:PORT go to ADDRESS:PORT2, which must
  // be a loopback address (127.x.y.z or [::1]). The certificate is still checked against HOST.
  std::vector<std::string> connect_to;
  // Limits, shortened only by tests.
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds stall_timeout{45'000};  // without a byte of the answer
  std::chrono::milliseconds feed_timeout{20'000};   // the whole update check request
  // The whole download: this long plus its size at the slowest rate still worth waiting for,
  // so a server that sends a byte or a header line now and then cannot hold it for ever.
  std::chrono::milliseconds download_grace{60'000};
  std::uint64_t min_download_bytes_per_second = 16 * 1024;
};

}  // namespace update_kit_release
