#pragma once
// The error of every separation and of the audio code around it.
#include <cstdint>
#include <string>

namespace demix_core {

struct DemixError {
  enum class Kind : std::uint8_t {
    Cancelled,                 // "operation cancelled"
    Io,                        // "io error: {}"
    DecodeFailed,              // "decode failed: {}"
    EncodeFailed,              // "encode failed: {}"
    UnsupportedFormat,         // "unsupported format: {}"
    UnsupportedSampleRate,     // "unsupported sample rate: {}"
    UnsupportedChannelLayout,  // "unsupported channel layout: {}"
    InvalidInput,              // "invalid input: {}"
    ResampleFailed,            // "resample failed: {}"
    AllocationFailed,          // "audio allocation failed for {} ({} bytes requested)"
    InsufficientScratch,       // "insufficient scratch storage at {}: {} bytes required, {} available"
    ModelNotFound,             // "model not found: {}"
    ModelIntegrity,            // "model integrity check failed, expected {}, actual {}"
    BackendUnavailable,        // "backend unavailable: {}"
    InferenceFailed,           // "inference failed: {}"
    StemNotFound,              // "stem not found: {}"
  };
  Kind kind = Kind::Cancelled;
  std::string text;       // the message of the text variants; `expected` of ModelIntegrity
  std::string actual;     // ModelIntegrity
  const char* where = "";  // AllocationFailed (what), InsufficientScratch (where)
  unsigned __int128 requested_bytes = 0;  // AllocationFailed
  std::uint64_t required = 0, available = 0;  // InsufficientScratch
  std::uint32_t rate = 0;  // UnsupportedSampleRate

  static DemixError cancelled() { return {}; }
  static DemixError with_text(Kind kind, std::string text);
  static DemixError unsupported_sample_rate(std::uint32_t rate);
  static DemixError allocation_failed(const char* what, unsigned __int128 bytes);
  static DemixError insufficient_scratch(const char* where, std::uint64_t required, std::uint64_t available);
  static DemixError model_integrity(std::string expected, std::string actual);
  static DemixError inference_failed(std::string text) { return with_text(Kind::InferenceFailed, std::move(text)); }

  // The fixed English text with its values.
  std::string message() const;
};

}  // namespace demix_core
