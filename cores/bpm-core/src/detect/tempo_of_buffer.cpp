#include "bpm_core/tempo.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace bpm_core {

base_core::expected<TempoEstimate, TempoError> estimate_tempo(const pcm_core::AudioBuffer& audio,
                                                              const TempoConfig& config) {
  // The rate is checked before the mix-down, which would copy the samples for nothing.
  if (audio.sample_rate == 0) return base_core::unexpected(TempoError{TempoError::Kind::ZeroSampleRate});
  const pcm_core::AudioBuffer mono = audio.to_mono();
  return estimate_tempo_mono(mono.samples, mono.sample_rate, config);
}

}  // namespace bpm_core
