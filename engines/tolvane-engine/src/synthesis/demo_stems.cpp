// The demo's stems: the drum track softened by a one-pole smoother, and a bass line of one pitch
// per four beats that jumps a fifth on every fourth beat.
#include "tolvane_engine/synthesis/demo_stems.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tolvane_engine {

// Synthesizes the drums first, because their length sets the length of the bass and the mix. The
// only error passed on is the drum track's allocation failure.
base_core::expected<DemoStems, TrackAllocationError> build_demo_stems(const score_core::DrumScore& score) {
  auto drums = synthesize_drum_track(score, kDemoSampleRate);
  if (!drums) return base_core::unexpected(drums.error());
  pcm_core::AudioBuffer bass{pcm_core::ChannelLayout::stereo(), std::vector<float>(drums->samples.size(), 0.0f),
                             kDemoSampleRate, false};

  constexpr std::array<float, 4> kBassHz = {82.4069f, 65.4064f, 55.0f, 73.4162f};
  const float beat = 60.0f / score.tempo_bpm;
  const std::size_t frames = drums->samples.size() / 2;
  std::array<float, 2> smoothed = {0.0f, 0.0f};
  for (std::size_t w = 0; w < frames; ++w) {
    const float t = static_cast<float>(w) / static_cast<float>(kDemoSampleRate);
    const float beats = std::floor(t / beat);
    // Only positive values are cast, as converting a negative or NaN float to unsigned is
    // undefined.
    const std::uint64_t i = beats > 0.0f ? static_cast<std::uint64_t>(beats) : 0;
    const float tau = t - static_cast<float>(i) * beat;
    // At 120 bpm a beat lasts 0.5 s, so 2.25 s falls in beat 4, 0.25 s in, and takes the second
    // pitch. Beat 3 plays the first at 1.5 times its frequency.
    float f = kBassHz[(i / 4) % 4];
    if (i % 4 == 3) f *= 1.5f;
    const float phase = 2.0f * std::numbers::pi_v<float> * f * tau;
    // The phase restarts on each beat, so the level rises from zero over about 7 ms and returns to
    // zero within the beat's last 10 ms, avoiding clicks.
    const float envelope =
        std::exp(-5.0f * tau) * std::min(150.0f * tau, 1.0f) * std::clamp((beat - tau) * 100.0f, 0.0f, 1.0f);
    const float b = (std::sin(phase) + 0.22f * std::sin(2.0f * phase)) * envelope * 0.19f;
    bass.samples[2 * w] = b;
    bass.samples[2 * w + 1] = b;
    for (std::size_t c = 0; c < 2; ++c) {
      float& x = drums->samples[2 * w + c];
      smoothed[c] += 0.5f * (x - smoothed[c]);
      x = 0.72f * smoothed[c];
    }
  }

  DemoStems out;
  // Copied after smoothing and before the move below, so the mix is the sum of the two stems.
  out.mix = *drums;
  for (std::size_t s = 0; s < out.mix.samples.size(); ++s) out.mix.samples[s] += bass.samples[s];
  out.stems.push_back(StemTrack::create("drums", "drums", "Drums", std::move(*drums), std::nullopt));
  out.stems.push_back(StemTrack::create("other", "other", "Accompaniment", std::move(bass), std::nullopt));
  return out;
}

}  // namespace tolvane_engine
