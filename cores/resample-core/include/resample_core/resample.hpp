#pragma once
// Band-limited sinc sample-rate conversion of whole buffers and of stereo frames for playback.
// An impulse at input frame k comes out at output frame round(k x output rate / input rate).
#include <cstdint>
#include <vector>

#include "base_core/application_limits.hpp"
#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "pcm_core/resample_error.hpp"

namespace resample_core {

// What one whole-buffer conversion may produce, and the token it polls while it runs.
struct ResampleBounds {
  std::uint64_t max_output_samples = base_core::kApplicationLimits.max_audio_samples;
  const base_core::CancelToken* cancel = nullptr;
};

// One or two channels to a new interleaved buffer at `target_rate`, in one pass; equal rates copy.
// The output's size is checked against the bounds before anything is allocated.
base_core::expected<pcm_core::AudioBuffer, pcm_core::ResampleError> resample_buffer(
    const pcm_core::AudioBuffer& source, std::uint32_t target_rate);
// The same under the given bounds: "resample failed: operation cancelled" once the token is.
base_core::expected<pcm_core::AudioBuffer, pcm_core::ResampleError> resample_buffer_bounded(
    const pcm_core::AudioBuffer& source, std::uint32_t target_rate, const ResampleBounds& bounds);

// The (left, right) frames of any buffer, converted in 4096-frame chunks; appends exactly
// `required_frames` to each of `left` and `right` (both passed empty).
base_core::expected<void, pcm_core::ResampleError> resample_prepared_sinc(const pcm_core::AudioBuffer& source,
                                                                         std::uint32_t output_rate,
                                                                         std::uint64_t required_frames,
                                                                         std::vector<float>& left,
                                                                         std::vector<float>& right);

}  // namespace resample_core
