#include <new>

#include "onset_core/drum_hits.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace onset_core {

base_core::expected<DrumHitAnalysis, OnsetError> detect_drum_hits(const pcm_core::AudioBuffer& audio,
                                                                  const DrumHitOptions& options) {
  if (audio.sample_rate == 0) return base_core::unexpected(OnsetError{"sample rate must be greater than zero"});
  try {
    const pcm_core::AudioBuffer mono = audio.to_mono();
    return detect_drum_hits_mono(mono.samples, mono.sample_rate, options);
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(OnsetError{"not enough memory to mix " + std::to_string(audio.samples.size()) +
                                            " samples down to mono"});
  }
}

}  // namespace onset_core
