/*
 * Turns project settings into what an output needs: the list of tracks, the start position and a
 * transport state with gains, loop and speed. Audio tracks come from stems or the full source, and
 * the synthesized pair comes from a cache that is rebuilt when its source, score or rate changes.
 * Times are in milliseconds until ms_to_frames converts them at the output's rate.
 */
#include "tolvane_engine/playback_control/track_preparation.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "base_core/numeric.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine {

namespace {

constexpr std::uint64_t kShortestLoopMs = 50;
constexpr std::uint64_t kRestartWithinMs = 20;

// lo belongs to the loop and hi does not.
struct LoopSpan {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};

// The enabled loop within `limit`, ends in order; none when it spans 50 ms or less.
std::optional<LoopSpan> usable_loop(const std::optional<LoopRegion>& region, std::uint64_t limit) {
  if (!region || !region->enabled) return std::nullopt;
  const std::uint64_t a = std::min(region->start_ms, limit);
  const std::uint64_t b = std::min(region->end_ms, limit);
  const LoopSpan loop{std::min(a, b), std::max(a, b)};
  // Ends of 9000 and 4000 with a limit of 8000 give 4000 to 8000. A loop from 100 to 150 is
  // refused, and 100 to 151 is accepted.
  if (base_core::saturating_add(loop.lo, kShortestLoopMs) >= loop.hi) return std::nullopt;
  return loop;
}

// The synth counts like a stem here, so soloing it silences the stems that are not soloed.
bool any_solo(const ProjectMix& m) {
  return m.practice.synth_solo || std::ranges::any_of(m.mixer.stems, [](const MixerStemState& s) { return s.solo; });
}

float clamp_level(float v) { return std::clamp(v, 0.0f, 2.0f); }

// NaN has no place in the range and plays at normal speed.
double speed_in_range(double speed) { return std::isnan(speed) ? 1.0 : std::clamp(speed, 0.5, 1.5); }

playback_core::AudioOutputError allocation_error(const TrackAllocationError& e) {
  return playback_core::AudioOutputError::allocation_failed(e.what, e.bytes);
}

}  // namespace

// Rounds to the nearest frame: 1500 ms at 44100 Hz give 66150. A rate of 0 counts as 1.
std::uint64_t ms_to_frames(std::uint64_t ms, std::uint32_t rate) {
  return base_core::round_saturating<std::uint64_t>(static_cast<double>(ms) / 1000.0 *
                                                    static_cast<double>(std::max<std::uint32_t>(rate, 1)));
}

std::uint64_t default_synth_memory_budget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  // When the system cannot tell its memory size, the budget is in effect unlimited.
  if (pages <= 0 || page_size <= 0) return UINT64_MAX;
  // A quarter of physical memory: 4194304 pages of 4096 bytes give 4 GiB. Dividing first keeps the
  // product small, at the cost of up to three pages.
  return static_cast<std::uint64_t>(pages) / 4 * static_cast<std::uint64_t>(page_size);
}

// Leaves the cache either complete or, after a failure, empty, so a later call tries again.
std::optional<playback_core::AudioOutputError> prepare_synth_tracks(SynthTrackCache& cache, std::uint32_t rate,
                                                                   std::uint64_t source_generation,
                                                                   std::uint64_t score_revision,
                                                                   const score_core::DrumScore& score,
                                                                   std::uint64_t duration_ms,
                                                                   std::uint64_t budget_bytes) {
  if (cache.synth && cache.click && cache.source_generation == source_generation &&
      cache.score_revision == score_revision && cache.rate == rate) {
    return std::nullopt;
  }
  // The old pair goes first: its memory may be what the new one needs.
  cache = SynthTrackCache{};
  // Two float samples per frame: one minute at 48000 Hz is 2880000 frames, or 23040000 bytes. The
  // size is checked before anything is synthesized.
  const std::uint64_t synth_bytes = drum_track_frames(score, rate) * 2 * sizeof(float);
  const std::uint64_t click_bytes = metronome_track_frames(score, duration_ms, rate) * 2 * sizeof(float);
  // Subtracting from the budget avoids a sum that could overflow; the first test ensures the
  // subtraction does not wrap.
  if (synth_bytes > budget_bytes || click_bytes > budget_bytes - synth_bytes) {
    return allocation_error(TrackAllocationError{"synthesized drum track", synth_bytes});
  }
  auto synth = synthesize_drum_track(score, rate);
  if (!synth) return allocation_error(synth.error());
  auto click = synthesize_metronome_track(score, duration_ms, rate);
  if (!click) return allocation_error(click.error());
  // Stored only once both tracks exist, so a failed click track leaves no half-filled cache.
  cache.synth = playback_core::share_track_source(std::move(*synth));
  cache.click = playback_core::share_track_source(std::move(*click));
  cache.source_generation = source_generation;
  cache.score_revision = score_revision;
  cache.rate = rate;
  return std::nullopt;
}

std::vector<playback_core::PlaybackTrackInput> audio_play_tracks(std::vector<StemTrack> stems,
                                                                 std::shared_ptr<const pcm_core::AudioBuffer> source) {
  std::vector<playback_core::PlaybackTrackInput> tracks;
  for (StemTrack& stem : stems) tracks.push_back({stem.id, playback_core::share_track_source(std::move(stem.audio))});
  // The full source is used only when no stems were given. The loop moved the audio out of the
  // stems but not the stems out of the vector, so empty() still tells.
  if (stems.empty() && source) tracks.push_back({"full_mix", playback_core::share_track_source(std::move(source))});
  return tracks;
}

std::optional<playback_core::AudioOutputError> append_synth_tracks(std::vector<playback_core::PlaybackTrackInput>& tracks,
                                                                  SynthTrackCache& cache, std::uint32_t rate,
                                                                  std::uint64_t source_generation,
                                                                  const ProjectState& project, std::uint64_t length_ms,
                                                                  std::uint64_t budget_bytes) {
  // A project without a score is no failure; it just adds nothing. Otherwise both tracks are
  // added, or neither when preparation fails.
  if (!project.score) return std::nullopt;
  if (auto failed = prepare_synth_tracks(cache, rate, source_generation, project.score_revision, *project.score, length_ms,
                                         budget_bytes)) {
    return failed;
  }
  tracks.push_back({"synth", cache.synth});
  tracks.push_back({"click", cache.click});
  return std::nullopt;
}

std::uint64_t resolve_start_position(const ProjectState& s, std::uint64_t length_ms) {
  const std::uint64_t p = std::min(length_ms, s.playback_position_ms);
  if (const auto loop = usable_loop(s.practice.loop_region, std::max<std::uint64_t>(length_ms, 1))) {
    // Outside the loop, playback starts at the loop's beginning: with a loop from 4000 to 8000,
    // positions 3000 and 8000 both give 4000.
    if (p < loop->lo || p >= loop->hi) return loop->lo;
  }
  // Starting within 20 ms of the end goes back to 0. With a length of 180000, 179979 is kept and
  // 179980 restarts.
  return base_core::saturating_add(p, kRestartWithinMs) < length_ms ? p : 0;
}

// Mute wins over solo, and the click ignores solo altogether. An id that matches no stem, as
// \"full_mix\" normally does, plays at 1.0 unless something is soloed.
float transport_track_gain(const std::string& id, const ProjectMix& m, bool solo) {
  const PracticeSettings& p = m.practice;
  if (id == "click") return p.metronome_enabled ? clamp_level(p.metronome_volume) : 0.0f;
  if (id == "synth") return !p.synth_muted && (!solo || p.synth_solo) ? clamp_level(p.synth_volume) : 0.0f;
  const auto it = std::ranges::find_if(m.mixer.stems, [&id](const MixerStemState& s) { return s.id == id; });
  if (it != m.mixer.stems.end()) return !it->muted && (!solo || it->solo) ? clamp_level(it->volume) : 0.0f;
  return solo ? 0.0f : 1.0f;
}

double playback_speed(const ProjectMix& mix) { return speed_in_range(mix.practice.speed); }

double playback_speed(const ProjectState& project) { return speed_in_range(project.practice.speed); }

playback_core::TransportState build_transport_state(const ProjectState& project, std::span<const std::string> track_ids,
                                                    std::uint32_t rate, bool playing) {
  return build_transport_state(project_mix(project), track_ids, rate, playing);
}

playback_core::TransportState build_transport_state(const ProjectMix& s, std::span<const std::string> track_ids,
                                                    std::uint32_t rate, bool playing) {
  playback_core::TransportState t;
  const bool solo = any_solo(s);
  t.gains.reserve(track_ids.size());
  // Gains are matched to tracks by position, so there must be one for each id, silent tracks
  // included.
  for (const std::string& id : track_ids) t.gains.push_back(transport_track_gain(id, s, solo));
  if (const auto loop = usable_loop(s.practice.loop_region, s.length_ms)) {
    t.loop_enabled = true;
    t.loop_start_frame = ms_to_frames(loop->lo, rate);
    // At a very low rate both ends can round to the same frame; the loop is kept at least one
    // frame long.
    t.loop_end_frame = std::max(ms_to_frames(loop->hi, rate), base_core::saturating_add<std::uint64_t>(t.loop_start_frame, 1));
  }
  t.master_gain = clamp_level(s.mixer.master_volume);
  t.speed = playback_speed(s);
  t.gain_ramp_seconds = 0.004f;
  t.playing = playing;
  return t;
}

std::uint64_t audio_buffer_duration_ms(const pcm_core::AudioBuffer& buffer) {
  return base_core::saturating_cast<std::uint64_t>(buffer.duration_seconds() * 1000.0);
}

// initial is the lower bound and also the answer when there are no tracks; tracks without a source
// are passed over.
std::uint64_t max_track_duration_ms(std::span<const playback_core::PlaybackTrackInput> tracks, std::uint64_t initial) {
  std::uint64_t longest = initial;
  for (const auto& track : tracks) {
    if (track.source) longest = std::max(longest, audio_buffer_duration_ms(track.source->buffer()));
  }
  return longest;
}

}  // namespace tolvane_engine
