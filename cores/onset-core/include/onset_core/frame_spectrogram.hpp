#pragma once
// The frame net's input: a log-frequency spectrogram of the whole song at 100 frames a second, the
// same for every layout and rate. bench-frame-features writes it for training, so the net learns
// on exactly what the app computes.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace onset_core {

inline constexpr std::size_t kFrameRate = 100;     // frames a second
inline constexpr std::size_t kFrameWindow = 2048;  // samples of the Hann window, centred on the frame
inline constexpr std::size_t kFrameBands = 80;
inline constexpr std::size_t kFrameChannels = 2;  // the level, then its rise from the frame before
inline constexpr std::size_t kFrameValues = kFrameChannels * kFrameBands;
inline constexpr float kFrameLowestHz = 30.0f;     // centre of band 0
inline constexpr float kFrameHighestHz = 16000.0f;  // centre of the last band

// level = log10(1 + 100 * band), where a band is the mean magnitude under its triangle (filters of
// unit area) and a sine of amplitude A reads A at its bin; rise = max(0, level - the frame
// before's level), 0 in frame 0.
struct FrameSpectrogram {
  std::size_t frames = 0;
  std::vector<float> values;  // [frame][channel][band], frames * kFrameValues

  std::span<const float> frame(std::size_t k) const { return {values.data() + k * kFrameValues, kFrameValues}; }
  float level(std::size_t k, std::size_t band) const { return values[k * kFrameValues + band]; }
  float rise(std::size_t k, std::size_t band) const { return values[k * kFrameValues + kFrameBands + band]; }
};

// The centre frequency of a band; centres are log-spaced from kFrameLowestHz to kFrameHighestHz.
float frame_band_centre_hz(std::size_t band);

// ceil(duration * kFrameRate) frames; frame k is centred on sample round(k * rate / kFrameRate).
// The channels are mixed and levelled to a -1 dBFS peak (at most +40 dB) frame by frame, so the song
// is never copied. Empty without samples or rate; nothing once the token (polled between blocks of
// frames) is cancelled.
std::optional<FrameSpectrogram> compute_frame_spectrogram(const pcm_core::AudioBuffer& audio,
                                                          const base_core::CancelToken* cancel = nullptr);

}  // namespace onset_core
