#pragma once
// The error of audio decoding and of the WAV writer, with its fixed English texts.
#include <cstdint>
#include <string>
#include <utility>

namespace codec_core {

enum class CodecErrorKind : std::uint8_t {
  Io,                        // "io error: {}"
  DecodeFailed,              // "decode failed: {}"
  EncodeFailed,              // "encode failed: {}"
  UnsupportedChannelLayout,  // "unsupported channel layout: {}"
  InvalidInput,              // "invalid input: {}"
  LimitExceeded,             // "audio {} exceeds its limit ({} > {})"
  AllocationFailed,          // "audio allocation failed for {} ({} bytes requested)"
  BackendUnavailable,        // "backend unavailable: {}"
  SongTooLong,               // "Songs longer than {} minutes[ and {} seconds] are not supported."
};

// What is wrong with the input, where a caller tells its user by it: the texts of the variants
// may be reworded, these stay.
enum class CodecFault : std::uint8_t {
  None,
  NotRegularFile,     // InvalidInput: a folder, a FIFO or a device
  SampleRateOutside,  // InvalidInput: the decoded rate is outside the limits
  TooManyChannels,    // LimitExceeded: more channels than the limit
  LongerThanLimit,    // LimitExceeded: more frames than the duration limit holds at the rate
  NotAudio,           // DecodeFailed: no accepted container, no audio track or no samples in it
};

struct CodecError {
  CodecErrorKind kind = CodecErrorKind::DecodeFailed;
  CodecFault fault = CodecFault::None;
  std::string message;            // Io (the system's text) and every text variant
  int os_error = 0;               // Io from an errno value: that value
  const char* what = "";          // LimitExceeded, AllocationFailed: the quantity by name
  unsigned __int128 actual = 0;   // LimitExceeded: the value; AllocationFailed: requested bytes
  unsigned __int128 limit = 0;    // LimitExceeded; SongTooLong: the longest song, in seconds

  static CodecError io(std::string system_text);
  // The system's text of an errno value, as "No such file or directory (os error 2)".
  static CodecError io_errno(int error_number);
  static CodecError decode_failed(std::string message);
  static CodecError encode_failed(std::string message);
  static CodecError unsupported_channel_layout(std::string message);
  static CodecError invalid_input(std::string message);
  static CodecError limit_exceeded(const char* what, unsigned __int128 actual, unsigned __int128 limit);
  static CodecError allocation_failed(const char* what, unsigned __int128 requested_bytes);
  static CodecError backend_unavailable(std::string message);
  static CodecError song_too_long(std::uint64_t longest_seconds);

  CodecError with_fault(CodecFault value) && {
    fault = value;
    return std::move(*this);
  }

  // The variant's text with its values filled in.
  std::string to_string() const;
};

}  // namespace codec_core
