/*
 * Builds audio output errors and turns them into readable text. Each factory sets the kind and the
 * one or two fields that belong to it, and to_string later reads just those fields, so a new kind
 * needs both ends changed together. Resampler errors are translated by from, which goes through
 * the same factories.
 */
#include "playback_core/audio_output_error.hpp"

#include "base_core/numeric_text.hpp"

namespace playback_core {

// Serves the kinds whose detail is free text; to_string puts the kind's own prefix in front, so
// the text should not repeat it.
AudioOutputError AudioOutputError::with_text(Kind kind, std::string text) {
  AudioOutputError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

AudioOutputError AudioOutputError::start_timed_out(std::uint64_t milliseconds) {
  AudioOutputError e;
  e.kind = Kind::StartTimedOut;
  e.milliseconds = milliseconds;
  return e;
}

AudioOutputError AudioOutputError::unsupported_sample_rate(std::uint32_t rate) {
  AudioOutputError e;
  e.kind = Kind::UnsupportedSampleRate;
  e.rate = rate;
  return e;
}

AudioOutputError AudioOutputError::allocation_failed(const char* what, unsigned __int128 bytes) {
  AudioOutputError e;
  e.kind = Kind::AllocationFailed;
  e.what = what;
  e.bytes = bytes;
  return e;
}

AudioOutputError AudioOutputError::io_error(std::error_code code) {
  AudioOutputError e;
  e.kind = Kind::Io;
  e.io = code;
  return e;
}

// Rates and byte counts are carried over as numbers and worded again by to_string, while the other
// cases keep the resampler's message.
AudioOutputError AudioOutputError::from(const pcm_core::ResampleError& error) {
  using pcm_core::ResampleErrorKind;
  switch (error.kind) {
    case ResampleErrorKind::UnsupportedSampleRate:
      return unsupported_sample_rate(error.rate);
    case ResampleErrorKind::UnsupportedChannelLayout:
      return with_text(Kind::UnsupportedChannelLayout, error.message);
    case ResampleErrorKind::ResampleFailed:
      return with_text(Kind::ResampleFailed, error.message);
    case ResampleErrorKind::AllocationFailed:
      return allocation_failed(error.what, error.requested_bytes);
    case ResampleErrorKind::BackendUnavailable:
      return with_text(Kind::BackendUnavailable, error.message);
  }
  // A kind not matched above still yields an error, with its full description kept as the text.
  return with_text(Kind::ResampleFailed, error.to_string());
}

std::string AudioOutputError::to_string() const {
  switch (kind) {
    case Kind::DeviceError:
      return "audio device error: " + text;
    case Kind::StreamError:
      return "audio stream error: " + text;
    case Kind::StartTimedOut:
      return "audio stream start timed out after " + std::to_string(milliseconds) + " ms";
    case Kind::InvalidInput:
      return "invalid input: " + text;
    case Kind::Io:
      return "io error: " + io.message();
    case Kind::UnsupportedChannelLayout:
      return "unsupported channel layout: " + text;
    case Kind::UnsupportedSampleRate:
      return "unsupported sample rate: " + std::to_string(rate);
    case Kind::ResampleFailed:
      return "resample failed: " + text;
    case Kind::AllocationFailed:
      // Starting from a std::string lets the following pieces be joined with +. The byte count
      // needs the base_core helper because std::to_string has no 128-bit overload.
      return std::string("audio allocation failed for ") + what + " (" + base_core::u128_to_string(bytes) +
             " bytes requested)";
    case Kind::BackendUnavailable:
      return "backend unavailable: " + text;
  }
  return "audio stream error: " + text;
}

}  // namespace playback_core
