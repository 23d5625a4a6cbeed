/*
 * Keeps one process-wide output host behind a mutex, creating an ALSA host on the first request if
 * none was installed. Installing null clears it, so the next request creates a fresh one.
 */
#include <mutex>

#include "audio_out_core/alsa_host.hpp"
#include "audio_out_core/output_layer.hpp"

namespace audio_out_core {
namespace {

std::mutex host_lock;
std::shared_ptr<OutputHost>& installed_host() {
  static std::shared_ptr<OutputHost> host;
  return host;
}

}  // namespace

std::shared_ptr<OutputHost> default_output_host() {
  std::lock_guard guard(host_lock);
  std::shared_ptr<OutputHost>& host = installed_host();
  if (!host) host = make_alsa_host({});
  return host;
}

void set_default_output_host(std::shared_ptr<OutputHost> host) {
  std::lock_guard guard(host_lock);
  installed_host() = std::move(host);
}

}  // namespace audio_out_core
