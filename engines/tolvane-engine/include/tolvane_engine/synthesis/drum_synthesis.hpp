#pragma once
// The built-in drum synthesizer: the score as a stereo drum track, the metronome's clicks and
// single audition hits. Deterministic: a hit's noise is seeded from the hit itself, so the same
// score renders the same samples on every run and thread.
#include <cstdint>
#include <optional>
#include <span>

#include "base_core/expected.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"

namespace tolvane_engine {

// Synthesized tracks never run longer than six hours.
inline constexpr std::uint64_t kSynthTrackCapMs = 21'600'000;
// Rendered drum audio peaks at most here.
inline constexpr float kSynthPeak = 0.94f;

// A track buffer that could not be had; `what` names the track.
struct TrackAllocationError {
  const char* what = "";
  std::uint64_t bytes = 0;
};

// How long a hit sounds: its duration within the piece's minimum and 2800 ms; a choke at most 130.
std::uint64_t hit_length_ms(const score_core::DrumScoreEvent& event);
// The latest hit end (time + sounding length, saturating) among the events and `initial`.
std::uint64_t last_hit_end_ms(std::span<const score_core::DrumScoreEvent> events, std::uint64_t initial);

// Adds one hit into an interleaved stereo buffer of `total_frames` frames; a hit starting at or
// past the end is skipped, one near the end is cut to the frames left. Rate 0 means 44100.
void render_drum_hit(const score_core::DrumScoreEvent& event, std::optional<std::uint64_t> cap_ms,
                     std::uint32_t sample_rate, std::uint64_t total_frames, std::span<float> interleaved);

// Frames of the drum track and of the click track of a score (what the two functions allocate).
std::uint64_t drum_track_frames(const score_core::DrumScore& score, std::uint32_t sample_rate);
std::uint64_t metronome_track_frames(const score_core::DrumScore& score, std::uint64_t length_ms,
                                     std::uint32_t sample_rate);

// The whole score, peak-normalized to at most 0.94 ("synthesized drum track" when its buffer
// cannot be allocated).
base_core::expected<pcm_core::AudioBuffer, TrackAllocationError> synthesize_drum_track(const score_core::DrumScore& score,
                                                                                       std::uint32_t sample_rate);
// One click per beat, accented on the first beat of a bar (bars laid from bar 1, the beats before
// it included), over max(length, the score's duration), 250 ms to six hours ("synthesized
// metronome track" when it cannot be allocated).
base_core::expected<pcm_core::AudioBuffer, TrackAllocationError> synthesize_metronome_track(
    const score_core::DrumScore& score, std::uint64_t length_ms, std::uint32_t sample_rate);
// One hit of at most 1200 ms (at least 256 frames), peak-normalized.
pcm_core::AudioBuffer synthesize_audition_hit(score_core::DrumKitPiece piece, score_core::DrumArticulation articulation,
                                              std::uint8_t velocity, std::uint32_t sample_rate);

}  // namespace tolvane_engine
