#include "codec_core/decode.hpp"

#include "base_core/application_limits.hpp"

namespace codec_core {

bool DecodeLimits::is_valid() const {
  return max_encoded_bytes != 0 && max_channels != 0 && max_duration_seconds != 0 && max_frames != 0 &&
         max_samples != 0 && min_sample_rate >= 1 && min_sample_rate <= max_sample_rate;
}

DecodeLimits DecodeLimits::application() {
  const auto& app = base_core::kApplicationLimits;
  DecodeLimits limits;
  limits.max_encoded_bytes = app.max_encoded_audio_bytes;
  limits.max_channels = app.max_channels;
  limits.max_duration_seconds = app.max_duration_seconds;
  limits.max_frames = app.max_duration_seconds * app.max_sample_rate;
  limits.max_samples = app.max_audio_samples;
  limits.min_sample_rate = app.min_sample_rate;
  limits.max_sample_rate = app.max_sample_rate;
  return limits;
}

}  // namespace codec_core
