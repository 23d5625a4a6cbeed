#pragma once
// The errors of the device layer and of an output's start.
#include <cstdint>
#include <string>

namespace audio_out_core {

struct OutputDeviceError {
  enum class Kind : std::uint8_t {
    Device,         // "audio device error: {}"
    Stream,         // "audio stream error: {}"
    StartTimedOut,  // "audio stream start timed out after {} ms"
  };

  Kind kind = Kind::Stream;
  std::string text;               // Device, Stream
  std::uint64_t milliseconds = 0;  // StartTimedOut

  static OutputDeviceError device(std::string text) { return {Kind::Device, std::move(text), 0}; }
  static OutputDeviceError stream(std::string text) { return {Kind::Stream, std::move(text), 0}; }
  static OutputDeviceError start_timed_out(std::uint64_t ms) { return {Kind::StartTimedOut, {}, ms}; }

  std::string to_string() const;
};

}  // namespace audio_out_core
