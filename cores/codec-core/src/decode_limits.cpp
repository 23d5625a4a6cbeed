/*
 * Validates a set of decode limits, converts it to the longest song it allows, and fills the
 * application's set from the shared constants.
 */
#include "codec_core/decode.hpp"

#include <algorithm>

#include "base_core/application_limits.hpp"

namespace codec_core {

bool DecodeLimits::is_valid() const {
  return max_encoded_bytes != 0 && max_channels != 0 && max_duration_seconds != 0 && max_frames != 0 &&
         max_samples != 0 && min_sample_rate >= 1 && min_sample_rate <= max_sample_rate;
}

// The smallest bound wins, each quotient rounded down. At 48000 Hz with 2 channels, max_samples of
// 9,600,000 allows 9,600,000 / 96,000 = 100 seconds. A rate or channel count of 0 counts as 1,
// which avoids a division by zero.
std::uint64_t DecodeLimits::longest_seconds(std::uint32_t rate, std::uint64_t channels) const {
  const unsigned __int128 per_second = static_cast<unsigned __int128>(std::max<std::uint32_t>(rate, 1)) *
                                       std::max<std::uint64_t>(channels, 1);
  const auto by_samples = static_cast<unsigned __int128>(max_samples) / per_second;
  const auto by_frames = static_cast<unsigned __int128>(max_frames) / std::max<std::uint32_t>(rate, 1);
  return static_cast<std::uint64_t>(std::min<unsigned __int128>({max_duration_seconds, by_samples, by_frames}));
}

DecodeLimits DecodeLimits::application() {
  const auto& app = base_core::kApplicationLimits;
  DecodeLimits limits;
  limits.max_encoded_bytes = app.max_encoded_audio_bytes;
  limits.max_channels = app.max_channels;
  limits.max_duration_seconds = app.max_duration_seconds;
  // This is the duration limit at the highest rate, so at lower rates the duration bound is
  // reached before this one.
  limits.max_frames = app.max_duration_seconds * app.max_sample_rate;
  limits.max_samples = app.max_audio_samples;
  limits.min_sample_rate = app.min_sample_rate;
  limits.max_sample_rate = app.max_sample_rate;
  limits.song_length_text = true;
  return limits;
}

}  // namespace codec_core
