#pragma once
// The audio thread's private state and its command handling.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_engine/playback/audition_output.hpp"
#include "tolvane_engine/playback/start_playback.hpp"
#include "tolvane_engine/playback_control/audio_command.hpp"
#include "tolvane_engine/playback_control/audio_thread.hpp"
#include "tolvane_engine/playback_control/track_preparation.hpp"

namespace tolvane_engine::audio_thread {

// What an output's tracks were built from.
struct PlaybackKey {
  std::vector<std::string> audio_track_ids;  // stems or "full_mix"
  std::uint64_t source_generation = 0;
  std::uint64_t score_revision = 0;
  bool has_score = false;
  bool operator==(const PlaybackKey&) const = default;
};

struct PendingSeek {
  std::uint64_t target = 0;
  std::uint64_t reported_at_request = 0;
};

struct ActivePlayback {
  std::optional<PendingSeek> pending_seek;
  PlaybackHandle handle;
  PlaybackKey key;
  std::vector<std::string> track_ids;
  std::uint64_t length_ms = 0;
  std::uint32_t rate = 0;
  bool playing = false;
};

struct ComputedStatus {
  std::uint64_t position_ms = 0;
  bool playing = false;
  bool finished = false;
  bool device_lost = false;
};

struct ThreadState {
  std::optional<AuditionOutput> audition;
  std::optional<std::string> audition_device;
  std::uint32_t output_rate = 48000;
  std::uint64_t synth_memory_budget = 0;
  SynthTrackCache synth_cache;
  std::optional<ActivePlayback> playback;
  std::optional<std::uint64_t> finished_length_ms;
};

// What command handling writes to.
struct Outlets {
  AudioThreadShared& shared;
  const std::function<void()>& repaint;
};

ComputedStatus compute_playback_status(ActivePlayback& playback);
// Applies one command; every failure becomes the status error.
void handle_audio_command(ThreadState& state, AudioCommand command, Outlets out);
// After a wake-up: publishes the position of a playing output, closes one that finished or lost
// its device.
void publish_after_wake(ThreadState& state, Outlets out);

inline constexpr const char* kDeviceGone = "Audio output device error: output device is no longer available";

}  // namespace tolvane_engine::audio_thread
