#pragma once
// Encoded audio files or bytes to one interleaved float buffer, under checked limits.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>

#include "base_core/expected.hpp"
#include "codec_core/codec_error.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace codec_core {

struct DecodeLimits {
  std::uint64_t max_encoded_bytes = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_channels = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_duration_seconds = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_frames = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_samples = std::numeric_limits<std::uint64_t>::max();
  std::uint32_t min_sample_rate = 1;
  std::uint32_t max_sample_rate = std::numeric_limits<std::uint32_t>::max();
  // The duration and sample bounds are told as the song length they allow ("Songs longer than
  // {} minutes are not supported.") once the rate and channel count are known.
  bool song_length_text = false;

  // All 64-bit limits non-zero and 1 <= min_sample_rate <= max_sample_rate.
  bool is_valid() const;
  // The longest audio of this rate and channel count within the duration and sample bounds, in
  // whole seconds.
  std::uint64_t longest_seconds(std::uint32_t rate, std::uint64_t channels) const;
  // The application's limits on decoded audio.
  static DecodeLimits application();
};

using DecodeResult = base_core::expected<pcm_core::AudioBuffer, CodecError>;

// Encoded bytes of a fixed length that the decoder reads at any offset: an asset read where it
// lies (a stored entry of an archive) instead of being copied into memory first.
class AudioReader {
 public:
  virtual ~AudioReader() = default;
  virtual std::uint64_t length() const = 0;
  // Up to `len` bytes at `offset` (below the length); 0 at the end. The error is the source's text.
  virtual base_core::expected<std::size_t, std::string> read_at(std::uint64_t offset, std::uint8_t* out,
                                                                std::size_t len) = 0;
};

// Decodes a regular file by path under the application's limits.
DecodeResult decode_audio_file(const std::filesystem::path& path);
// Decodes encoded bytes held in memory (probed by content alone) under the application's limits.
DecodeResult decode_audio_bytes(std::span<const std::uint8_t> bytes);
DecodeResult decode_audio_file_with_limits(const std::filesystem::path& path, const DecodeLimits& limits);
DecodeResult decode_audio_bytes_with_limits(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
// Decodes what a reader holds (probed by content alone); its read failures are Io errors.
DecodeResult decode_audio_reader_with_limits(AudioReader& reader, const DecodeLimits& limits);

}  // namespace codec_core
