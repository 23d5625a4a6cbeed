// How the audio thread applies each command to its outputs and to the published status.
#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_thread_state.hpp"
#include "base_core/numeric.hpp"
#include "base_core/one_handler_each.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine::audio_thread {

namespace {

using playback_core::AudioOutputError;

// Leaves the error alone, so one that nobody has taken yet survives position updates.
void write_status(Outlets out, std::uint64_t position_ms, bool playing) {
  std::lock_guard lock(out.shared.status.lock);
  out.shared.status.status.position_ms = position_ms;
  out.shared.status.status.playing = playing;
}

// Replaces the error as well; passing nullopt clears an old one.
void write_status(Outlets out, std::uint64_t position_ms, bool playing, std::optional<std::string> error) {
  std::lock_guard lock(out.shared.status.lock);
  out.shared.status.status.position_ms = position_ms;
  out.shared.status.status.playing = playing;
  out.shared.status.status.error = std::move(error);
}

// Handlers call this after write_status has released the status lock, so the callback can read the
// status itself. An empty callback is skipped.
void repaint(Outlets out) {
  if (out.repaint) out.repaint();
}

std::string play_failure_text(const AudioOutputError& e) {
  switch (e.kind) {
    case AudioOutputError::Kind::DeviceError: return "Audio output device error: " + e.text;
    case AudioOutputError::Kind::StreamError: return "Audio output stream error: " + e.text;
    default: return e.to_string();
  }
}

// Seeks an output to a position in ms, remembering what it reported so the status can show the
// target until the output moves.
void seek_output(ActivePlayback& p, std::uint64_t position_ms) {
  const std::uint64_t frame = ms_to_frames(std::min(position_ms, p.length_ms), p.rate);
  // Must be read before set_position: compute_playback_status takes an unchanged report as a sign
  // that the seek has not arrived yet.
  const std::uint64_t reported = p.handle.status().position;
  p.handle.set_position(frame);
  p.pending_seek = PendingSeek{frame, reported};
}

// Applies mix, speed and play state to a live output without rebuilding its tracks. The gains
// follow the order of track_ids, which must match the order the tracks were given in.
void republish(ActivePlayback& p, const ProjectMix& mix, bool playing) {
  if (auto* pitch = p.handle.pitch()) pitch->set_for_speed(0.0f, playback_speed(mix));
  p.handle.publish_transport(build_transport_state(mix, p.track_ids, p.rate, playing));
  p.playing = playing;
}

void stop_playback(ThreadState& state) {
  if (state.playback) state.playback->handle.stop();
  state.playback.reset();
}

struct PlayResult {
  bool playing = false;  // an output plays the request (reused or new)
  std::optional<std::string> error;
};

// Reuses the current output when its key matches, otherwise builds the tracks and opens a new one.
// Mix and loop are not part of the key, since republish can change them on a live output.
PlayResult play(ThreadState& state, PlayCommand& command) {
  const ProjectState& project = *command.project;
  const std::uint64_t length = playback_length_ms(project);
  const std::uint64_t start = resolve_start_position(project, length);

  std::vector<playback_core::PlaybackTrackInput> tracks =
      audio_play_tracks(std::move(command.stems), std::move(command.source));
  PlaybackKey key;
  // The key is built before the synthesized tracks are added; score_revision and has_score stand
  // for those, so a match is found without synthesizing anything.
  for (const auto& t : tracks) key.audio_track_ids.push_back(*t.label);
  key.source_generation = command.source_generation;
  key.score_revision = project.score_revision;
  key.has_score = project.score.has_value();

  if (state.playback && state.playback->key == key) {
    ActivePlayback& p = *state.playback;
    // A paused output is moved to the start position and resumed. One already playing these tracks
    // keeps its position.
    if (!p.playing) {
      seek_output(p, start);
      republish(p, project_mix(project), true);
    }
    return {true, std::nullopt};
  }

  // A synthesis failure does not stop the audio tracks from playing; its text travels along with
  // the result.
  std::optional<std::string> synth_error;
  if (auto failed = append_synth_tracks(tracks, state.synth_cache, state.output_rate, command.source_generation, project,
                                        length, state.synth_memory_budget)) {
    synth_error = failed->to_string();
  }
  if (tracks.empty()) return {false, synth_error ? synth_error : "No playable audio or drum score is loaded."};

  // The old output is closed before the new one opens, so the two never sound together. If opening
  // then fails, no output is left.
  stop_playback(state);
  state.finished_length_ms.reset();
  // The longest track can outlast the project's own length: 180000 ms with a stem of 182500 ms
  // gives 182500.
  const std::uint64_t full_length = max_track_duration_ms(tracks, length);
  // The labels are copied now because the tracks are moved into start_playback below.
  std::vector<std::string> ids;
  for (const auto& t : tracks) ids.push_back(*t.label);
  audio_out_core::OutputRequest request;
  request.buffer_frames = 512;
  request.realtime_priority = true;
  // Opened with playing off, so nothing sounds from the beginning before the position is set;
  // republish then turns it on.
  auto started = start_playback(request, std::move(tracks),
                                build_transport_state(project, ids, state.output_rate, false), 0);
  if (!started) return {false, play_failure_text(started.error())};

  // Positions are counted at the rate the stream reports, which need not be the output_rate used
  // for synthesis.
  const std::uint32_t rate = started->stream().sample_rate;
  ActivePlayback p{std::nullopt, std::move(*started), std::move(key), std::move(ids), full_length, rate, false};
  const std::uint64_t frame = ms_to_frames(std::min(start, full_length), rate);
  p.handle.set_position(frame);
  // The new output is taken to report 0 until it moves, so the status shows the start position
  // meanwhile.
  p.pending_seek = PendingSeek{frame, 0};
  republish(p, project_mix(project), true);
  state.playback.emplace(std::move(p));
  // Playing without the synthesized tracks still tells why they are missing.
  return {true, synth_error};
}

}  // namespace

// Also settles a pending seek, so calling it changes the playback.
ComputedStatus compute_playback_status(ActivePlayback& p) {
  const PlaybackOutputStatus status = p.handle.status();
  std::uint64_t frames = status.position;
  if (p.pending_seek) {
    // With a report of 48000 at the request and a target of 96000, the status shows 96000 while
    // the output still says 48000. Any other report, or a target equal to the report, ends the
    // pending seek.
    if (status.position == p.pending_seek->reported_at_request && p.pending_seek->target != status.position) {
      frames = p.pending_seek->target;
    } else {
      p.pending_seek.reset();
    }
  }
  // 72000 frames at 48000 Hz give 1500 ms; the rate counts as at least 1 to avoid dividing by
  // zero.
  const double ms = static_cast<double>(frames) / static_cast<double>(std::max<std::uint32_t>(p.rate, 1)) * 1000.0;
  ComputedStatus out;
  out.position_ms = std::min(base_core::round_saturating<std::uint64_t>(ms), p.length_ms);
  out.finished = status.finished;
  out.playing = p.playing && !status.finished;
  out.device_lost = status.error.has_value();
  return out;
}

void publish_after_wake(ThreadState& state, Outlets out) {
  if (!state.playback) return;
  const ComputedStatus status = compute_playback_status(*state.playback);
  // The status was computed first because stop_playback destroys the output it came from.
  if (status.device_lost) {
    stop_playback(state);
    out.shared.running.store(false);
    write_status(out, status.position_ms, false, kDeviceGone);
    repaint(out);
  } else if (status.finished) {
    // Saved before the output goes, so a later seek can still use the length that was really
    // played.
    state.finished_length_ms = state.playback->length_ms;
    stop_playback(state);
    out.shared.running.store(false);
    write_status(out, status.position_ms, false);
    repaint(out);
  } else if (state.playback->playing) {
    write_status(out, status.position_ms, status.playing);
    repaint(out);
  }
}

namespace {

// One handler per command, so a command added without one fails to build.
struct CommandHandler {
  ThreadState& state;
  Outlets out;

  // Fills the cache ahead of Play, which then finds the tracks ready if generation, revision and
  // rate still match. The current output is not touched.
  void operator()(SetSynthScoreCommand& c) {
    // A failure here shows when Play asks for the tracks again.
    (void)prepare_synth_tracks(state.synth_cache, state.output_rate, c.source_generation, c.score_revision, c.score,
                               c.duration_ms, state.synth_memory_budget);
  }

  void operator()(PlayCommand& c) {
    // On failure the status goes back to this unadjusted playhead, not to the start that play
    // worked out.
    const std::uint64_t playhead = c.project->playback_position_ms;
    const PlayResult result = play(state, c);
    if (result.playing) {
      const ComputedStatus status = compute_playback_status(*state.playback);
      out.shared.running.store(status.playing);
      write_status(out, status.position_ms, status.playing, result.error);
    } else {
      out.shared.running.store(false);
      write_status(out, playhead, false, result.error);
    }
    repaint(out);
  }

  void operator()(PauseCommand& c) {
    out.shared.running.store(false);
    if (state.playback) {
      // The output stays open with playing off, so a Play with the same key can resume it without
      // building tracks.
      republish(*state.playback, c.mix, false);
      const ComputedStatus status = compute_playback_status(*state.playback);
      write_status(out, status.position_ms, status.playing);
    } else {
      write_status(out, c.position_ms, false);
    }
    repaint(out);
  }

  void operator()(StopCommand&) {
    out.shared.running.store(false);
    // Unlike Pause this drops the output, but the synth cache stays for the next Play.
    stop_playback(state);
    state.finished_length_ms.reset();
    write_status(out, 0, false);
    repaint(out);
  }

  void operator()(SeekCommand& c) {
    if (state.playback) {
      seek_output(*state.playback, c.position_ms);
      const ComputedStatus status = compute_playback_status(*state.playback);
      write_status(out, status.position_ms, status.playing);
    } else {
      // After a finished playback its real length is the limit: with 182500 played and 180000 in
      // the command, a seek to 181000 stays at 181000.
      const std::uint64_t limit = state.finished_length_ms.value_or(c.length_ms);
      write_status(out, std::min(c.position_ms, limit), false);
    }
    repaint(out);
  }

  void operator()(UpdateMixCommand& c) {
    if (state.playback) republish(*state.playback, c.mix, state.playback->playing);
  }

  void operator()(AuditionCommand& c) {
    if (!score_core::is_valid(c.piece) || !score_core::is_valid(c.articulation)) return;
    // A lost audition device is let go; the next audition opens a new one.
    if (state.audition && state.audition->stream_error()) state.audition.reset();
    if (!state.audition) {
      // Auditions have an output of their own, apart from playback. If it cannot be opened the hit
      // is dropped without an error.
      auto opened = open_audition_device(state.audition_device);
      if (!opened) return;
      state.audition.emplace(std::move(*opened));
    }
    state.audition->play(synthesize_audition_hit(c.piece, c.articulation, c.velocity, state.audition->sample_rate()));
  }
};

static_assert(base_core::every_alternative_handled<CommandHandler>(static_cast<AudioCommand*>(nullptr)));

}  // namespace

void handle_audio_command(ThreadState& state, AudioCommand command, Outlets out) {
  // The command is visited as an lvalue, so handlers can move its parts out.
  std::visit(CommandHandler{state, out}, command);
}

}  // namespace tolvane_engine::audio_thread
