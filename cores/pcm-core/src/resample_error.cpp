/*
 * Builds error values through one factory per kind and turns them into text. A factory fills only
 * the fields its kind uses and leaves the others at their defaults, and to_string picks the fields
 * to read by kind.
 */
#include "pcm_core/resample_error.hpp"

#include "base_core/numeric_text.hpp"

namespace pcm_core {

ResampleError ResampleError::unsupported_sample_rate(std::uint32_t rate) {
  ResampleError e;
  e.kind = ResampleErrorKind::UnsupportedSampleRate;
  e.rate = rate;
  return e;
}

ResampleError ResampleError::unsupported_channel_layout(std::string message) {
  ResampleError e;
  e.kind = ResampleErrorKind::UnsupportedChannelLayout;
  e.message = std::move(message);
  return e;
}

ResampleError ResampleError::resample_failed(std::string message) {
  ResampleError e;
  e.kind = ResampleErrorKind::ResampleFailed;
  e.message = std::move(message);
  return e;
}

// Only the pointer is stored, so the text behind it must outlive the error, as a string literal
// does.
ResampleError ResampleError::allocation_failed(const char* what, unsigned __int128 requested_bytes) {
  ResampleError e;
  e.kind = ResampleErrorKind::AllocationFailed;
  e.what = what;
  e.requested_bytes = requested_bytes;
  return e;
}

ResampleError ResampleError::backend_unavailable(std::string message) {
  ResampleError e;
  e.kind = ResampleErrorKind::BackendUnavailable;
  e.message = std::move(message);
  return e;
}

std::string ResampleError::to_string() const {
  switch (kind) {
    case ResampleErrorKind::UnsupportedSampleRate:
      return "unsupported sample rate: " + std::to_string(rate);
    case ResampleErrorKind::UnsupportedChannelLayout:
      return "unsupported channel layout: " + message;
    case ResampleErrorKind::ResampleFailed:
      return "resample failed: " + message;
    case ResampleErrorKind::AllocationFailed:
      // std::to_string has no standard overload for 128-bit integers, hence the helper.
      return std::string("audio allocation failed for ") + what + " (" + base_core::u128_to_string(requested_bytes) +
             " bytes requested)";
    case ResampleErrorKind::BackendUnavailable:
      return "backend unavailable: " + message;
  }
  // Reached only if kind holds a value outside the enumerators; the switch returns for all five.
  return "resample failed: " + message;
}

}  // namespace pcm_core
