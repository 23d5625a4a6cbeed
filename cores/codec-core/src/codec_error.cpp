/*
 * Builds codec errors and turns them into text. Each factory sets the kind and just the fields
 * that this kind's text needs, leaving the rest at their defaults; to_string then picks the
 * wording by kind and reads those same fields. A new kind therefore needs a factory and a matching
 * case that agree on the fields they use.
 */
#include "codec_core/codec_error.hpp"

#include "base_core/os_error.hpp"

#include <cstring>

#include "base_core/numeric_text.hpp"

namespace codec_core {
namespace {

// Shared by the kinds whose text is a fixed prefix and a message. The fault stays None until a
// caller chains with_fault.
CodecError with_message(CodecErrorKind kind, std::string message) {
  CodecError e;
  e.kind = kind;
  e.message = std::move(message);
  return e;
}

}  // namespace

CodecError CodecError::io(std::string system_text) { return with_message(CodecErrorKind::Io, std::move(system_text)); }

// Goes through io() for the text and then adds the number; an error made by io() directly keeps
// os_error at 0.
CodecError CodecError::io_errno(int error_number) {
  CodecError e = io(base_core::os_error_text(error_number));
  e.os_error = error_number;
  return e;
}

CodecError CodecError::decode_failed(std::string message) {
  return with_message(CodecErrorKind::DecodeFailed, std::move(message));
}
CodecError CodecError::encode_failed(std::string message) {
  return with_message(CodecErrorKind::EncodeFailed, std::move(message));
}
CodecError CodecError::unsupported_channel_layout(std::string message) {
  return with_message(CodecErrorKind::UnsupportedChannelLayout, std::move(message));
}
CodecError CodecError::invalid_input(std::string message) {
  return with_message(CodecErrorKind::InvalidInput, std::move(message));
}
CodecError CodecError::backend_unavailable(std::string message) {
  return with_message(CodecErrorKind::BackendUnavailable, std::move(message));
}

// The message stays empty, since to_string words this error from the seconds in `limit`.
CodecError CodecError::song_too_long(std::uint64_t longest_seconds) {
  CodecError e;
  e.kind = CodecErrorKind::SongTooLong;
  e.limit = longest_seconds;
  return e;
}

// `what` is kept as a bare pointer, so the text it points to must outlive the error and its
// copies; the decoding code passes string literals.
CodecError CodecError::limit_exceeded(const char* what, unsigned __int128 actual, unsigned __int128 limit) {
  CodecError e;
  e.kind = CodecErrorKind::LimitExceeded;
  e.what = what;
  e.actual = actual;
  e.limit = limit;
  return e;
}

// The requested bytes travel in `actual`; `limit` stays 0 and is not printed for this kind.
CodecError CodecError::allocation_failed(const char* what, unsigned __int128 requested_bytes) {
  CodecError e;
  e.kind = CodecErrorKind::AllocationFailed;
  e.what = what;
  e.actual = requested_bytes;
  return e;
}

std::string CodecError::to_string() const {
  using base_core::u128_to_string;
  switch (kind) {
    case CodecErrorKind::Io:
      return "io error: " + message;
    case CodecErrorKind::DecodeFailed:
      return "decode failed: " + message;
    case CodecErrorKind::EncodeFailed:
      return "encode failed: " + message;
    case CodecErrorKind::UnsupportedChannelLayout:
      return "unsupported channel layout: " + message;
    case CodecErrorKind::InvalidInput:
      return "invalid input: " + message;
    case CodecErrorKind::LimitExceeded:
      return std::string("audio ") + what + " exceeds its limit (" + u128_to_string(actual) + " > " +
             u128_to_string(limit) + ")";
    case CodecErrorKind::AllocationFailed:
      return std::string("audio allocation failed for ") + what + " (" + u128_to_string(actual) +
             " bytes requested)";
    case CodecErrorKind::BackendUnavailable:
      return "backend unavailable: " + message;
    case CodecErrorKind::SongTooLong: {
      // The longest song of a format is seldom whole minutes (3:45 of 8 channels at 192 kHz).
      const std::string minutes = u128_to_string(limit / 60) + " minutes";
      // A limit of 225 gives 225 / 60 = 3 and 225 % 60 = 45, so "3 minutes and 45 seconds"; 240
      // leaves no remainder and gives "4 minutes" alone.
      if (limit % 60 == 0) return "Songs longer than " + minutes + " are not supported.";
      return "Songs longer than " + minutes + " and " + u128_to_string(limit % 60) + " seconds are not supported.";
    }
  }
  // Reached only if `kind` holds a value outside the enumerators, because each case above returns.
  return "decode failed: " + message;
}

}  // namespace codec_core
