#pragma once
// The error of layout and rate preparation and of the sample-rate converter.
#include <cstdint>
#include <string>

namespace pcm_core {

enum class ResampleErrorKind : std::uint8_t {
  UnsupportedSampleRate,     // "unsupported sample rate: {}"
  UnsupportedChannelLayout,  // "unsupported channel layout: {}"
  ResampleFailed,            // "resample failed: {}"
  AllocationFailed,          // "audio allocation failed for {} ({} bytes requested)"
  BackendUnavailable,        // "backend unavailable: {}"
};

struct ResampleError {
  ResampleErrorKind kind = ResampleErrorKind::ResampleFailed;
  std::uint32_t rate = 0;           // UnsupportedSampleRate
  std::string message;              // UnsupportedChannelLayout, ResampleFailed, BackendUnavailable
  const char* what = "";            // AllocationFailed: the quantity being allocated
  unsigned __int128 requested_bytes = 0;  // AllocationFailed

  static ResampleError unsupported_sample_rate(std::uint32_t rate);
  static ResampleError unsupported_channel_layout(std::string message);
  static ResampleError resample_failed(std::string message);
  static ResampleError allocation_failed(const char* what, unsigned __int128 requested_bytes);
  static ResampleError backend_unavailable(std::string message);

  // The fixed English text with its values filled in.
  std::string to_string() const;
};

}  // namespace pcm_core
