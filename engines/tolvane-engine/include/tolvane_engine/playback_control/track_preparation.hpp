#pragma once
// What the audio thread computes from a project snapshot before it plays: the cached synthesized
// "synth" and "click" tracks, where a play starts, the transport record (gains with mute and
// solo, loop in frames, speed, master gain) and track lengths.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pcm_core/audio_buffer.hpp"
#include "playback_core/audio_output_error.hpp"
#include "playback_core/track_source.hpp"
#include "playback_core/transport_state.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/stem_track.hpp"
#include "tolvane_engine/playback/playback_length.hpp"
#include "tolvane_engine/playback_control/project_mix.hpp"

namespace tolvane_engine {

struct SynthTrackCache {
  std::shared_ptr<const playback_core::TrackSource> synth;
  std::shared_ptr<const playback_core::TrackSource> click;
  std::uint64_t source_generation = 0;
  std::uint64_t score_revision = 0;
  std::uint32_t rate = 0;
};

// A quarter of physical memory: what the two synthesized tracks may take together.
std::uint64_t default_synth_memory_budget();

// Renders both tracks at `rate` unless the cache already holds them for this key and rate.
// When they would not fit `budget_bytes` together, or cannot be allocated, the cache is left
// empty and the error says which track and how many bytes.
std::optional<playback_core::AudioOutputError> prepare_synth_tracks(SynthTrackCache& cache, std::uint32_t rate,
                                                                   std::uint64_t source_generation,
                                                                   std::uint64_t score_revision,
                                                                   const score_core::DrumScore& score,
                                                                   std::uint64_t duration_ms,
                                                                   std::uint64_t budget_bytes);

// A play's audio tracks: one per stem, labelled with its id, in order; only without stems one
// "full_mix" over the source.
std::vector<playback_core::PlaybackTrackInput> audio_play_tracks(std::vector<StemTrack> stems,
                                                                 std::shared_ptr<const pcm_core::AudioBuffer> source);
// Prepares the project's synthesized tracks (see prepare_synth_tracks) and appends "synth" and
// "click"; appends nothing when they cannot be had.
std::optional<playback_core::AudioOutputError> append_synth_tracks(std::vector<playback_core::PlaybackTrackInput>& tracks,
                                                                  SynthTrackCache& cache, std::uint32_t rate,
                                                                  std::uint64_t source_generation,
                                                                  const ProjectState& project, std::uint64_t length_ms,
                                                                  std::uint64_t budget_bytes);

// The playhead within the length; the loop start when an enabled loop of more than 50 ms does
// not hold it; 0 when it is within 20 ms of the end.
std::uint64_t resolve_start_position(const ProjectState& project, std::uint64_t length_ms);

// The speed a project plays at: its speed within 0.5..1.5, 1.0 when it is not a number. The
// tempo and the pitch correction both take this one value.
double playback_speed(const ProjectMix& mix);
double playback_speed(const ProjectState& project);

// The transport record is built from the mix alone; a whole project state gives the same record as
// its `project_mix`.
playback_core::TransportState build_transport_state(const ProjectMix& mix, std::span<const std::string> track_ids,
                                                    std::uint32_t rate, bool playing);
playback_core::TransportState build_transport_state(const ProjectState& project, std::span<const std::string> track_ids,
                                                    std::uint32_t rate, bool playing);
// The click follows the metronome alone; the synth and mixer stems their mute and solo; other
// tracks play at 1 unless something is soloed.
float transport_track_gain(const std::string& id, const ProjectMix& mix, bool any_solo);

// Truncated; 0 at rate 0.
std::uint64_t audio_buffer_duration_ms(const pcm_core::AudioBuffer& buffer);
std::uint64_t max_track_duration_ms(std::span<const playback_core::PlaybackTrackInput> tracks, std::uint64_t initial);

// Milliseconds to frames at `rate` (at least 1): halves away from zero, saturating.
std::uint64_t ms_to_frames(std::uint64_t ms, std::uint32_t rate);

}  // namespace tolvane_engine
