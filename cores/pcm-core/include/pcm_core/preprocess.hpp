#pragma once
// Brings a buffer to a target layout and sample rate.
#include <cstdint>

#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "pcm_core/resample_error.hpp"

namespace pcm_core {

struct PreprocessTarget {
  ChannelLayout layout;
  std::uint32_t sample_rate = 0;
};

// The sample-rate step preprocess_audio calls; the resampler library installs itself here.
using ResampleFunction = base_core::expected<AudioBuffer, ResampleError> (*)(const AudioBuffer&, std::uint32_t);

// Layout first (Mono or Stereo targets only), then the rate through `resample`.
base_core::expected<AudioBuffer, ResampleError> preprocess_audio(AudioBuffer buffer, const PreprocessTarget& target,
                                                                 ResampleFunction resample);
// Same on a copy; the caller's buffer is left as it was.
base_core::expected<AudioBuffer, ResampleError> preprocess_audio_copy(const AudioBuffer& buffer,
                                                                      const PreprocessTarget& target,
                                                                      ResampleFunction resample);

}  // namespace pcm_core
