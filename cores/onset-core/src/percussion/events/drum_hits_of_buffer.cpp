#include <cmath>
#include <new>
#include <vector>

#include "base_core/numeric.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/frame_hits.hpp"
#include "onset_core/frame_net.hpp"
#include "onset_core/frame_spectrogram.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace onset_core {

namespace {

// The frame net reads the song as it lies: its spectrogram mixes and levels frame by frame, so no
// mono or levelled copy of the song is made.
base_core::expected<DrumHitAnalysis, OnsetError> detect_with_frame_net(const pcm_core::AudioBuffer& audio,
                                                                       const FrameNet& net,
                                                                       const DrumHitOptions& options) {
  using base_core::unexpected;
  const auto spectrogram = compute_frame_spectrogram(audio, options.cancel);
  if (!spectrogram) {
    if (options.cancel && options.cancel->is_cancelled()) return unexpected(OnsetError{kOnsetCancelledText});
    return unexpected(OnsetError{"audio is shorter than one drum analysis frame"});
  }
  const auto activations = net.run(*spectrogram, options.cancel);
  if (!activations) return unexpected(OnsetError{kOnsetCancelledText});
  DrumHitAnalysis out;
  const auto source = options.isolated_stem ? score_core::DrumEventSource::DrumStem : score_core::DrumEventSource::Audio;
  out.events = frame_net_hits(*activations, net.picking(), *spectrogram, source);
  // The decoder reads probabilities as odds for and against a beat: the net's own are skewed by the
  // weight its training gave the rare beat frames, so each is read against the logit at which the
  // tuning renders' beats were best picked.
  const float beat_at = net.picking()[kFrameNetBeat].threshold;
  const float downbeat_at = net.picking()[kFrameNetDownbeat].threshold;
  std::vector<float> beat(activations->frames), downbeat(activations->frames);
  for (std::size_t k = 0; k < activations->frames; ++k) {
    beat[k] = 1.0f / (1.0f + std::exp(beat_at - activations->logit(k, kFrameNetBeat)));
    downbeat[k] = 1.0f / (1.0f + std::exp(downbeat_at - activations->logit(k, kFrameNetDownbeat)));
  }
  const BeatActivations beats{beat, downbeat, static_cast<float>(kFrameRate)};
  decide_timing({}, audio.sample_rate, &beats, out, options.cancel);
  if (options.cancel && options.cancel->is_cancelled()) return unexpected(OnsetError{kOnsetCancelledText});
  out.duration_ms =
      base_core::saturating_cast<std::uint64_t>(static_cast<double>(audio.frame_count()) / audio.sample_rate * 1000.0);
  return out;
}

}  // namespace

base_core::expected<DrumHitAnalysis, OnsetError> detect_drum_hits(const pcm_core::AudioBuffer& audio,
                                                                  const DrumHitOptions& options) {
  if (audio.sample_rate == 0) return base_core::unexpected(OnsetError{"sample rate must be greater than zero"});
  try {
    if (options.frame_net != nullptr) return detect_with_frame_net(audio, *options.frame_net, options);
    const pcm_core::AudioBuffer mono = audio.to_mono();
    return detect_drum_hits_mono(mono.samples, mono.sample_rate, options);
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(OnsetError{"not enough memory to mix " + std::to_string(audio.samples.size()) +
                                            " samples down to mono"});
  }
}

}  // namespace onset_core
