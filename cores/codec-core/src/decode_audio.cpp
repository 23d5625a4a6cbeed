/*
 * Turns a path, a span of bytes or a caller's reader into a byte source and passes it to
 * decode_stream. Each route checks the limits first and the encoded size second, so an input that
 * is too large is refused before any decoding starts. Only the path route can offer an extension
 * hint. The sources live on the stack and merely refer to the file, bytes or reader behind them,
 * which must therefore last until decode_stream returns.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base_core/regular_file.hpp"
#include "base_core/utf8.hpp"
#include "byte_source.hpp"
#include "codec_core/decode.hpp"
#include "decode_stream.hpp"

namespace codec_core {
namespace {

constexpr const char* kInvalidLimitsText = "audio decode limits must be non-zero and have an ordered sample-rate range";

// The text after the last dot of the file name, as it stands; none for names without one.
std::optional<std::string> extension_hint(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  // A dot in first place does not start an extension: ".wav" gives none, while "a.tar.gz" gives
  // "gz".
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  // File names may hold arbitrary bytes. An extension that is not UTF-8 is dropped, and decoding
  // goes on without a hint instead of failing.
  if (!base_core::is_valid_utf8(ext)) return std::nullopt;
  return ext;
}

}  // namespace

DecodeResult decode_audio_file(const std::filesystem::path& path) {
  return decode_audio_file_with_limits(path, DecodeLimits::application());
}

DecodeResult decode_audio_bytes(std::span<const std::uint8_t> bytes) {
  return decode_audio_bytes_with_limits(bytes, DecodeLimits::application());
}

DecodeResult decode_audio_file_with_limits(const std::filesystem::path& path, const DecodeLimits& limits) {
  if (!limits.is_valid()) return base_core::unexpected(CodecError::invalid_input(kInvalidLimitsText));
  auto file = base_core::open_regular_file(path);
  if (!file) {
    // This case carries its own fault so that a caller can tell it from the other open failures,
    // which are reported by their errno value.
    if (file.error().kind == base_core::FileError::Kind::NotRegular) {
      return base_core::unexpected(
          CodecError::invalid_input("audio source '" + path.string() + "' is not a regular file")
              .with_fault(CodecFault::NotRegularFile));
    }
    return base_core::unexpected(CodecError::io_errno(file.error().os_error));
  }
  auto file_size = file->size();
  if (!file_size) return base_core::unexpected(CodecError::io_errno(file_size.error().os_error));
  const std::uint64_t size = *file_size;
  if (size > limits.max_encoded_bytes) {
    return base_core::unexpected(CodecError::limit_exceeded("encoded byte count", size, limits.max_encoded_bytes));
  }
  // The size that passed the limit also bounds the source, so bytes appended to the file later are
  // not read. SnapshotFile borrows the descriptor without closing it; `file` stays in scope for
  // the whole decode.
  detail::SnapshotFile source(file->fd(), size);
  return detail::decode_stream(source, extension_hint(path), limits);
}

DecodeResult decode_audio_bytes_with_limits(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (!limits.is_valid()) return base_core::unexpected(CodecError::invalid_input(kInvalidLimitsText));
  if (bytes.size() > limits.max_encoded_bytes) {
    return base_core::unexpected(
        CodecError::limit_exceeded("encoded byte count", bytes.size(), limits.max_encoded_bytes));
  }
  // The caller's bytes stay put for the whole call, so they are read in place: a copy of a
  // large asset would cost its size again at the decoder's peak.
  detail::MemorySource source(bytes);
  return detail::decode_stream(source, std::nullopt, limits);
}

DecodeResult decode_audio_reader_with_limits(AudioReader& reader, const DecodeLimits& limits) {
  if (!limits.is_valid()) return base_core::unexpected(CodecError::invalid_input(kInvalidLimitsText));
  // ReaderSource asks length() again for its own bound, so this check relies on the fixed length
  // that AudioReader promises.
  if (reader.length() > limits.max_encoded_bytes) {
    return base_core::unexpected(
        CodecError::limit_exceeded("encoded byte count", reader.length(), limits.max_encoded_bytes));
  }
  detail::ReaderSource source(reader);
  return detail::decode_stream(source, std::nullopt, limits);
}

}  // namespace codec_core
