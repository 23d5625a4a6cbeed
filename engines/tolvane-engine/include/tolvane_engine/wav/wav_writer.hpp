#pragma once
// 16-bit PCM WAV files (mono or stereo) with the canonical 44-byte header.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base_core/expected.hpp"

namespace tolvane_engine {

struct WavSamples {
  std::uint32_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::span<const float> samples;
  bool planar = false;  // channel after channel instead of frame after frame
};

enum class WavWriteErrorKind { UnsupportedLayout, InvalidInput, Io, EncodeFailed };

struct WavWriteError {
  WavWriteErrorKind kind;
  std::string detail;
  int os_error = 0;  // Io: the errno value the text tells
};

inline constexpr const char* kWavLayoutText = "Only mono and stereo are supported for WAV export";
inline constexpr const char* kWavInputText =
    "WAV export needs a valid sample rate, complete channel frames, and RIFF-bounded length";

// The 16-bit value of one sample: clamped to -1..1, scaled by 32767, truncated toward zero;
// NaN becomes silence rather than a full-scale click.
std::int16_t wav_pcm16_sample(float x);

// Checks the buffer before creating the file, so a refused buffer leaves nothing behind.
base_core::expected<void, WavWriteError> write_wav_pcm16(const std::filesystem::path& path, const WavSamples& audio);
// The same into an open descriptor at its current position; the descriptor stays open.
base_core::expected<void, WavWriteError> write_wav_pcm16_to(int fd, const WavSamples& audio);

}  // namespace tolvane_engine
