// The metronome: a 48 ms click on every beat, accented on the first beat of each bar, counted
// from bar 1 both ways so the beats before it click too.
#include <algorithm>
#include <cmath>
#include <new>

#include "synth_math.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine {

namespace {

std::uint64_t click_track_length_ms(const score_core::DrumScore& score, std::uint64_t length_ms) {
  return std::clamp<std::uint64_t>(std::max(length_ms, score.duration_ms), 250, kSynthTrackCapMs);
}

}  // namespace

std::uint64_t metronome_track_frames(const score_core::DrumScore& score, std::uint64_t length_ms,
                                     std::uint32_t sample_rate) {
  return std::max<std::uint64_t>(
      1, synthesis::ceil_frames(click_track_length_ms(score, length_ms), synthesis::effective_rate(sample_rate)));
}

base_core::expected<pcm_core::AudioBuffer, TrackAllocationError> synthesize_metronome_track(
    const score_core::DrumScore& score, std::uint64_t length_ms, std::uint32_t sample_rate) {
  const std::uint32_t rate = synthesis::effective_rate(sample_rate);
  const std::uint64_t length = click_track_length_ms(score, length_ms);
  const std::uint64_t frames = std::max<std::uint64_t>(1, synthesis::ceil_frames(length, rate));
  pcm_core::AudioBuffer out{pcm_core::ChannelLayout::stereo(), {}, rate, false};
  try {
    out.samples.assign(2 * frames, 0.0f);
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(TrackAllocationError{"synthesized metronome track", 2 * frames * sizeof(float)});
  }

  // The tempo and meter as the score keeps them (a NaN tempo reads as 120), not as stored.
  score_core::DrumScore meter;
  meter.tempo_bpm = score.tempo_bpm;
  meter.time_signature = score.time_signature;
  meter.normalize();
  const std::uint64_t beats_per_bar = std::max<std::uint8_t>(meter.time_signature.numerator, 1);
  const double denominator = meter.time_signature.denominator < 2 ? 1.0 : meter.time_signature.denominator;
  const double beat_ms =
      std::max(60000.0 / std::clamp(static_cast<double>(meter.tempo_bpm), 20.0, 320.0) * 4.0 / denominator, 80.0);

  const std::uint64_t click_frames = synthesis::ceil_frames(48, rate);
  const float r = static_cast<float>(rate);
  const double bar_one = static_cast<double>(score.bar_one_ms);
  // The earliest beat that rounds to 0 ms or later; beats are numbered from bar 1's downbeat.
  const auto before = static_cast<std::uint64_t>(std::floor((bar_one + 0.5) / beat_ms));
  for (std::uint64_t i = 0;; ++i) {
    const auto at_ms = static_cast<std::uint64_t>(
        std::fmax(std::round(bar_one + (static_cast<double>(i) - static_cast<double>(before)) * beat_ms), 0.0));
    if (at_ms >= length) break;
    const std::uint64_t start = std::min(synthesis::ceil_frames(at_ms, rate), frames);
    const std::uint64_t count = std::min(frames - start, click_frames);
    const bool accent = (i + beats_per_bar - before % beats_per_bar) % beats_per_bar == 0;
    const float gain = accent ? 0.44f : 0.28f;
    const float step = synthesis::phase_step(accent ? 1620.0f : 1080.0f, r);
    float phase = 0.0f;
    for (std::uint64_t j = 0; j < count; ++j) {
      const float tau = static_cast<float>(j) / r;
      phase += step;
      const float envelope = std::min(900.0f * tau, 1.0f) * std::exp(-78.0f * tau);
      const float value = (0.78f * std::sin(phase) + 0.22f * std::sin(2.13f * phase)) * envelope * gain;
      out.samples[2 * (start + j)] += value;
      out.samples[2 * (start + j) + 1] += value;
    }
  }
  return out;
}

}  // namespace tolvane_engine
