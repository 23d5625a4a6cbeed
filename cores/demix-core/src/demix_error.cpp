/*
 * Builds DemixError values and turns them into readable text. Each factory fills only the fields
 * that message() reads for its kind, so a new kind needs its fields and its case in the switch to
 * agree.
 */
#include "demix_core/demix_error.hpp"

#include "base_core/numeric_text.hpp"

namespace demix_core {

// Meant for kinds whose message ends in free text. Kinds that print a rate, sizes or two digests
// have factories of their own.
DemixError DemixError::with_text(Kind kind, std::string text) {
  DemixError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

DemixError DemixError::unsupported_sample_rate(std::uint32_t rate) {
  DemixError e;
  e.kind = Kind::UnsupportedSampleRate;
  e.rate = rate;
  return e;
}

// The byte count is 128 bits wide so that callers can report a product of frames, stems and sample
// size that would overflow 64 bits.
DemixError DemixError::allocation_failed(const char* what, unsigned __int128 bytes) {
  DemixError e;
  e.kind = Kind::AllocationFailed;
  e.where = what;
  e.requested_bytes = bytes;
  return e;
}

DemixError DemixError::insufficient_scratch(const char* where, std::uint64_t required, std::uint64_t available) {
  DemixError e;
  e.kind = Kind::InsufficientScratch;
  e.where = where;
  e.required = required;
  e.available = available;
  return e;
}

// The expected digest travels in text and the found one in actual; swapping them would reverse the
// message.
DemixError DemixError::model_integrity(std::string expected, std::string actual) {
  DemixError e;
  e.kind = Kind::ModelIntegrity;
  e.text = std::move(expected);
  e.actual = std::move(actual);
  return e;
}

std::string DemixError::message() const {
  switch (kind) {
    case Kind::Cancelled: return "operation cancelled";
    case Kind::Io: return "io error: " + text;
    case Kind::DecodeFailed: return "decode failed: " + text;
    case Kind::EncodeFailed: return "encode failed: " + text;
    case Kind::UnsupportedFormat: return "unsupported format: " + text;
    case Kind::UnsupportedSampleRate: return "unsupported sample rate: " + std::to_string(rate);
    case Kind::UnsupportedChannelLayout: return "unsupported channel layout: " + text;
    case Kind::InvalidInput: return "invalid input: " + text;
    case Kind::ResampleFailed: return "resample failed: " + text;
    // allocation_failed("model file", 4096) reads "audio allocation failed for model file (4096
    // bytes requested)". The 128-bit count needs its own conversion because std::to_string has no
    // overload for it.
    case Kind::AllocationFailed:
      return std::string("audio allocation failed for ") + where + " (" + base_core::u128_to_string(requested_bytes) +
             " bytes requested)";
    case Kind::InsufficientScratch:
      return std::string("insufficient scratch storage at ") + where + ": " + std::to_string(required) +
             " bytes required, " + std::to_string(available) + " available";
    case Kind::ModelNotFound: return "model not found: " + text;
    case Kind::ModelIntegrity: return "model integrity check failed, expected " + text + ", actual " + actual;
    case Kind::BackendUnavailable: return "backend unavailable: " + text;
    case Kind::InferenceFailed: return "inference failed: " + text;
    case Kind::StemNotFound: return "stem not found: " + text;
  }
  // Reached only when kind holds a value that none of the cases lists.
  return text;
}

}  // namespace demix_core
