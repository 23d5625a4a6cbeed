/*
 * Words an error for display by its kind; a timed-out start reports its milliseconds and leaves
 * text out.
 */
#include "audio_out_core/output_device_error.hpp"

namespace audio_out_core {

std::string OutputDeviceError::to_string() const {
  switch (kind) {
    case Kind::Device: return "audio device error: " + text;
    case Kind::Stream: return "audio stream error: " + text;
    case Kind::StartTimedOut: return "audio stream start timed out after " + std::to_string(milliseconds) + " ms";
  }
  return "audio stream error: " + text;
}

}  // namespace audio_out_core
