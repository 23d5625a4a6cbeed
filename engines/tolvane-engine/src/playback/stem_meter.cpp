/*
 * Estimates meter levels from the project's state at the playback position, not from the sound
 * being output. Two signals feed it: the waveform's peak at that position and a fading envelope of
 * recent score hits. These are scaled by each stem's volume, mute and solo and by the master
 * volume, then merged into a left and right pair. The caller keeps phase between calls, as it
 * drives a slight sway between the two sides.
 */
#include "tolvane_engine/playback/stem_meter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace tolvane_engine {

namespace {

// Sets both the fade and the search window, so a hit reaches zero just as it drops out.
constexpr std::uint64_t kHitRingMs = 130;

float clamp_volume(float v) { return std::clamp(v, 0.0f, 2.0f); }

float waveform_level(const ProjectState& s) {
  if (s.waveform.empty()) return 0.0f;
  std::uint64_t length = s.score ? s.score->duration_ms : 0;
  if (s.audio_metadata) length = std::max(length, s.audio_metadata->duration_ms);
  length = std::max<std::uint64_t>(length, 1);
  const std::size_t n = s.waveform.size();
  // With 101 points over 10000 ms, a position of 5000 ms gives index 50.
  const double at = std::round(static_cast<double>(n - 1) * static_cast<double>(s.playback_position_ms) /
                               static_cast<double>(length));
  // The limit is applied before the cast, because converting a double too large for the integer
  // type is undefined. A position past the end uses the last point.
  const std::size_t index = std::min(static_cast<std::size_t>(std::min(at, static_cast<double>(n - 1))), n - 1);
  const WaveformPoint& p = s.waveform[index];
  return std::max(std::fabs(p.min), std::fabs(p.max));
}

float hit_envelope(const ProjectState& s) {
  if (!s.score) return 0.0f;
  const auto& events = s.score->events;
  const std::uint64_t position = s.playback_position_ms;
  float level = 0.0f;
  for (std::size_t i = events_before_time(events, position); i < events.size() && events[i].timestamp_ms <= position; ++i) {
    // The loop condition keeps the timestamp at or below position, so this unsigned subtraction
    // can't wrap.
    const float since = static_cast<float>(position - events[i].timestamp_ms);
    // A hit of velocity 127 is at 0.5 after 65 ms. Overlapping hits take the maximum and don't add
    // up.
    level = std::max(level, static_cast<float>(events[i].velocity) / 127.0f * (1.0f - since / kHitRingMs));
  }
  return level;
}

}  // namespace

// Binary search, so the events must be sorted by time. The window is added to the event's time
// because subtracting it from time_ms would wrap during the first 130 ms.
std::size_t events_before_time(std::span<const score_core::DrumScoreEvent> events, std::uint64_t time_ms) {
  const auto end = std::partition_point(events.begin(), events.end(), [time_ms](const score_core::DrumScoreEvent& e) {
    return e.timestamp_ms + kHitRingMs < time_ms;
  });
  return static_cast<std::size_t>(end - events.begin());
}

StemMeterLevels estimate_stem_meter(const ProjectState& s, float& phase) {
  const float wave = waveform_level(s);
  const float hits = hit_envelope(s);
  // One solo anywhere, synth included, silences each source that is not soloed itself.
  const bool any_solo = s.practice.synth_solo || std::ranges::any_of(s.mixer.stems, [](const MixerStemState& m) { return m.solo; });
  const auto gain = [&](std::string_view kind) {
    const auto it = std::ranges::find_if(s.mixer.stems, [kind](const MixerStemState& m) { return m.kind == kind; });
    if (it == s.mixer.stems.end() || it->muted || (any_solo && !it->solo)) return 0.0f;
    return clamp_volume(it->volume);
  };
  const float synth_gain = (s.practice.synth_solo || !any_solo) && !s.practice.synth_muted ? clamp_volume(s.practice.synth_volume) : 0.0f;
  const float master = clamp_volume(s.mixer.master_volume);

  StemMeterLevels out;
  out.synth = std::clamp(synth_gain * hits * master, 0.0f, 1.0f);
  // The larger of the two gains counts, so the drum level shows if either stem is audible.
  out.drums = std::clamp(std::max(wave, 0.85f * hits) * std::max(gain("drums"), gain("full_mix")) * master, 0.0f, 1.0f);
  out.accompaniment = std::clamp(wave * 0.78f * gain("other") * master, 0.0f, 1.0f);
  const float overall = std::max({out.synth, out.drums, out.accompaniment});
  // Wrapping at a full turn keeps phase small and precise; at 0.42 a call, a turn takes about 15
  // calls.
  phase = std::fmod(phase + 0.42f, 2.0f * std::numbers::pi_v<float>);
  const float wobble = 0.045f * std::sin(phase);
  // The sides sway in opposite directions: an overall level of 0.5 at the sine's peak gives 0.5225
  // left and 0.4775 right.
  out.left = std::clamp((1.0f + wobble) * overall, 0.0f, 1.0f);
  out.right = std::clamp((1.0f - wobble) * overall, 0.0f, 1.0f);
  out.left_low = std::clamp(0.68f * out.left, 0.0f, 1.0f);
  out.right_low = std::clamp(0.66f * out.right, 0.0f, 1.0f);
  return out;
}

}  // namespace tolvane_engine
