#pragma once
// The playback engine's output error: the device layer's three cases and those of track
// conversion and playback start-up.
#include <cstdint>
#include <string>
#include <system_error>

#include "pcm_core/resample_error.hpp"

namespace playback_core {

struct AudioOutputError {
  enum class Kind : std::uint32_t {
    DeviceError,               // "audio device error: {}"
    StreamError,               // "audio stream error: {}"
    StartTimedOut,             // "audio stream start timed out after {} ms"
    InvalidInput,              // "invalid input: {}"
    Io,                        // "io error: {}"
    UnsupportedChannelLayout,  // "unsupported channel layout: {}"
    UnsupportedSampleRate,     // "unsupported sample rate: {}"
    ResampleFailed,            // "resample failed: {}"
    AllocationFailed,          // "audio allocation failed for {} ({} bytes requested)"
    BackendUnavailable,        // "backend unavailable: {}"
  };

  Kind kind = Kind::StreamError;
  std::string text;                  // the text-carrying cases
  std::uint64_t milliseconds = 0;    // StartTimedOut
  std::uint32_t rate = 0;            // UnsupportedSampleRate
  const char* what = "";             // AllocationFailed
  unsigned __int128 bytes = 0;       // AllocationFailed
  std::error_code io;                // Io

  static AudioOutputError with_text(Kind kind, std::string text);
  static AudioOutputError start_timed_out(std::uint64_t milliseconds);
  static AudioOutputError unsupported_sample_rate(std::uint32_t rate);
  static AudioOutputError allocation_failed(const char* what, unsigned __int128 bytes);
  static AudioOutputError io_error(std::error_code code);
  // Each case of the frame preparation to the case of the same name.
  static AudioOutputError from(const pcm_core::ResampleError& error);

  std::string to_string() const;
};

}  // namespace playback_core
