#pragma once
// The shared record of one output's stream: its error callback notes here that the device went
// away or that the backend reported another error, and the owner of the output reads it.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "audio_out_core/output_layer.hpp"

namespace audio_out_core {

inline constexpr std::string_view kDeviceLostText = "device lost";

class StreamStatus {
public:
  static constexpr std::uint32_t kNoError = 0;
  static constexpr std::uint32_t kDeviceLost = 1;
  static constexpr std::uint32_t kOtherError = 2;

  // A lost device is final; another error never hides it.
  void record(StreamErrorKind kind) noexcept;
  std::uint32_t error_kind() const noexcept { return kind_.load(std::memory_order_acquire); }
  bool device_lost() const noexcept { return error_kind() == kDeviceLost; }

private:
  std::atomic<std::uint32_t> kind_{kNoError};
};

}  // namespace audio_out_core
