/*
 * Applies the layout change first and the rate change second, skipping either step when the buffer
 * already matches. The resampler therefore receives the target layout, and its result or error is
 * handed on unchanged.
 */
#include "pcm_core/preprocess.hpp"

namespace pcm_core {

base_core::expected<AudioBuffer, ResampleError> preprocess_audio(AudioBuffer buffer, const PreprocessTarget& target,
                                                                 ResampleFunction resample) {
  if (!(buffer.layout == target.layout)) {
    switch (target.layout.kind()) {
      case ChannelLayout::Kind::Mono:
        buffer = buffer.to_mono();
        break;
      case ChannelLayout::Kind::Stereo:
        buffer = buffer.to_stereo();
        break;
      // Reached only when the layouts differ, so a Channels target equal to the source layout
      // passes.
      case ChannelLayout::Kind::Channels:
        return base_core::unexpected(
            ResampleError::unsupported_channel_layout("Only Mono and Stereo target channels are supported"));
    }
  }
  if (buffer.sample_rate != target.sample_rate) {
    // Checked only when the rates differ; a null resampler is accepted if no conversion is needed.
    if (resample == nullptr) return base_core::unexpected(ResampleError::backend_unavailable("no resampler given"));
    return resample(buffer, target.sample_rate);
  }
  return buffer;
}

base_core::expected<AudioBuffer, ResampleError> preprocess_audio_copy(const AudioBuffer& buffer,
                                                                      const PreprocessTarget& target,
                                                                      ResampleFunction resample) {
  return preprocess_audio(buffer, target, resample);
}

}  // namespace pcm_core
