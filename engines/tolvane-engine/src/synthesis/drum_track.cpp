// The score as one stereo drum track, and single audition hits.
#include <algorithm>
#include <cmath>
#include <new>

#include "synth_math.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine {

namespace {

using score_core::DrumKitPiece;

// A struck open hat rings until the next closed or pedal hat after it, plus 28 ms.
std::optional<std::uint64_t> open_hat_cap(std::span<const score_core::DrumScoreEvent> events, std::size_t index) {
  // The scan stops at the first match in index order, which is the nearest closing hat only while
  // the events are in time order.
  const auto& hat = events[index];
  if (hat.piece != DrumKitPiece::OpenHat) return std::nullopt;
  for (std::size_t i = index + 1; i < events.size(); ++i) {
    const auto& e = events[i];
    // The strict comparison keeps a closed or pedal hat struck in the same millisecond from
    // cutting the open one. An open hat at 1000 ms and a closed hat at 1200 ms give a cap of 228
    // ms.
    if ((e.piece == DrumKitPiece::ClosedHat || e.piece == DrumKitPiece::PedalHat) && e.timestamp_ms > hat.timestamp_ms) {
      return e.timestamp_ms - hat.timestamp_ms + 28;
    }
  }
  return std::nullopt;
}

void normalize_peak(std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  // Only tracks louder than the peak are scaled, so a quiet one keeps its level and a silent one
  // is never divided by zero.
  if (!(peak > kSynthPeak)) return;
  // Divided first, so the loudest sample lands on the peak exactly.
  for (float& s : samples) s = s / peak * kSynthPeak;
}

// Expects a score that has already been normalized. The later of the written duration and the end
// of the last hit wins, so a final hit can ring past the score's end; an empty score still gets at
// least 250 ms.
std::uint64_t track_length_ms(const score_core::DrumScore& normalized) {
  std::uint64_t length = normalized.duration_ms;
  if (!normalized.events.empty()) length = std::max(length, last_hit_end_ms(normalized.events, 0));
  return std::clamp<std::uint64_t>(length, 250, kSynthTrackCapMs);
}

}  // namespace

// Runs the same length and rate steps as synthesize_drum_track without allocating samples, so the
// two must change together or the predicted count will differ from the rendered one.
std::uint64_t drum_track_frames(const score_core::DrumScore& score, std::uint32_t sample_rate) {
  score_core::DrumScore normalized = score;
  normalized.normalize();
  return std::max<std::uint64_t>(1, synthesis::ceil_frames(track_length_ms(normalized), synthesis::effective_rate(sample_rate)));
}

base_core::expected<pcm_core::AudioBuffer, TrackAllocationError> synthesize_drum_track(const score_core::DrumScore& score,
                                                                                       std::uint32_t sample_rate) {
  const std::uint32_t rate = synthesis::effective_rate(sample_rate);
  score_core::DrumScore normalized = score;
  normalized.normalize();
  const std::uint64_t frames =
      std::max<std::uint64_t>(1, synthesis::ceil_frames(track_length_ms(normalized), rate));
  pcm_core::AudioBuffer out{pcm_core::ChannelLayout::stereo(), {}, rate, false};
  try {
    // Two floats per frame, zeroed before the first hit is rendered. The size is known only at run
    // time and can be large, so running out of memory is returned as an error carrying the byte
    // count.
    out.samples.assign(2 * frames, 0.0f);
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(TrackAllocationError{"synthesized drum track", 2 * frames * sizeof(float)});
  }
  const std::span<const score_core::DrumScoreEvent> events = normalized.events;
  for (std::size_t i = 0; i < events.size(); ++i) {
    render_drum_hit(events[i], open_hat_cap(events, i), rate, frames, out.samples);
  }
  // One gain over the finished track, after the last hit, keeps the balance between hits.
  normalize_peak(out.samples);
  return out;
}

pcm_core::AudioBuffer synthesize_audition_hit(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                                              std::uint8_t velocity, std::uint32_t sample_rate) {
  const std::uint32_t rate = synthesis::effective_rate(sample_rate);
  score_core::DrumScoreEvent hit;
  hit.id = "audition";
  hit.timestamp_ms = 0;
  hit.duration_ms = 120;
  hit.piece = piece;
  hit.articulation = articulation;
  // A velocity of 0 is raised to 1 and 200 is lowered to 127.
  hit.velocity = std::clamp<std::uint8_t>(velocity, 1, 127);
  const std::uint64_t length = std::min<std::uint64_t>(hit_length_ms(hit), 1200);
  // The floor of 256 frames matters at low rates: 200 ms at 1000 Hz is only 200 frames. At 44100
  // Hz the 1200 ms limit gives 52920.
  const std::uint64_t frames = std::max<std::uint64_t>(synthesis::ceil_frames(length, rate), 256);
  pcm_core::AudioBuffer out{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * frames, 0.0f), rate, false};
  render_drum_hit(hit, length, rate, frames, out.samples);
  normalize_peak(out.samples);
  return out;
}

}  // namespace tolvane_engine
