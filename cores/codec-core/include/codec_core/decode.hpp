#pragma once
// Encoded audio files or bytes to one interleaved float buffer, under checked limits.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>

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

  // All 64-bit limits non-zero and 1 <= min_sample_rate <= max_sample_rate.
  bool is_valid() const;
  // The application's limits on decoded audio.
  static DecodeLimits application();
};

using DecodeResult = base_core::expected<pcm_core::AudioBuffer, CodecError>;

// Decodes a regular file by path under the application's limits.
DecodeResult decode_audio_file(const std::filesystem::path& path);
// Decodes encoded bytes held in memory (probed by content alone) under the application's limits.
DecodeResult decode_audio_bytes(std::span<const std::uint8_t> bytes);
DecodeResult decode_audio_file_with_limits(const std::filesystem::path& path, const DecodeLimits& limits);
DecodeResult decode_audio_bytes_with_limits(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace codec_core
