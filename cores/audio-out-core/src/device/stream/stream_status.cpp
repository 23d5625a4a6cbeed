/*
 * Keeps the gravest stream error: a lost device replaces whatever is stored, while another error
 * is stored only over kNoError.
 */
#include "audio_out_core/stream_status.hpp"

namespace audio_out_core {

void StreamStatus::record(StreamErrorKind kind) noexcept {
  if (kind == StreamErrorKind::DeviceNotAvailable) {
    kind_.store(kDeviceLost, std::memory_order_release);
    return;
  }
  std::uint32_t none = kNoError;
  kind_.compare_exchange_strong(none, kOtherError, std::memory_order_acq_rel);
}

}  // namespace audio_out_core
