#pragma once
// Band-limited sinc sample-rate conversion of whole buffers and of stereo frames for playback.
// An impulse at input frame k comes out at output frame round(k x output rate / input rate).
#include <cstdint>
#include <vector>

#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "pcm_core/resample_error.hpp"

namespace resample_core {

using PcmError = pcm_core::ResampleError;

// One or two channels to a new interleaved buffer at `target_rate`, in one pass; equal rates copy.
base_core::expected<pcm_core::AudioBuffer, PcmError> resample_buffer(const pcm_core::AudioBuffer& source,
                                                                     std::uint32_t target_rate);

// The (left, right) frames of any buffer, converted in 4096-frame chunks; appends exactly
// `required_frames` to each of `left` and `right` (both passed empty).
base_core::expected<void, PcmError> resample_prepared_sinc(const pcm_core::AudioBuffer& source,
                                                           std::uint32_t output_rate, std::uint64_t required_frames,
                                                           std::vector<float>& left, std::vector<float>& right);

}  // namespace resample_core
