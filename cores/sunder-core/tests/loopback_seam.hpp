#pragma once
// The shared loopback HTTPS server, and the client settings that trust its CA and send its
// host to 127.0.0.1.
#include "sunder_core/net.hpp"
#include "tolvane_testing/loopback_server.hpp"

namespace sunder_core::testing {

using tolvane_testing::LoopbackServer;

inline ModelNetSeam seam_of(const LoopbackServer& server) {
  ModelNetSeam seam;
  seam.ca_file = server.ca_file();
  seam.resolve = server.resolve_entries();
  return seam;
}

}  // namespace sunder_core::testing
