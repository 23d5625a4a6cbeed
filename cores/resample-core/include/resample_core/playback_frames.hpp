#pragma once
// A decoded buffer of any layout turned into one left and one right channel at the output rate,
// ready for a player track before the stream starts.
#include <cstdint>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "pcm_core/resample_error.hpp"

namespace resample_core {

struct PlaybackFrames {
  std::vector<float> left;
  std::vector<float> right;
};

// Mono (and a single channel) twice; stereo as it is; more channels fold to the mean of the even
// channels on the left and of the odd ones on the right. An index past the buffer reads silence.
std::pair<float, float> prepared_source_frame(const pcm_core::AudioBuffer& source, std::uint64_t frame);

// Refuses a rate of 0 and a layout without channels.
base_core::expected<void, pcm_core::ResampleError> check_playback_source(const pcm_core::AudioBuffer& source);

// Both channels hold ceil(frames x target / source rate) frames (target 0 counts as 1); sinc
// conversion when the rates differ, a plain fold otherwise.
base_core::expected<PlaybackFrames, pcm_core::ResampleError> prepare_playback_frames(const pcm_core::AudioBuffer& source,
                                                                                     std::uint32_t target_rate);

}  // namespace resample_core
