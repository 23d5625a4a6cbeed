#pragma once
// The commands the audio thread's handle sends to the audio thread, in tag order.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/domain/stem_track.hpp"
#include "tolvane_engine/playback_control/project_mix.hpp"

namespace tolvane_engine {

struct SetSynthScoreCommand {
  score_core::DrumScore score;
  std::uint64_t source_generation = 0;
  std::uint64_t score_revision = 0;
  std::uint64_t duration_ms = 0;
};

struct PlayCommand {
  std::uint64_t source_generation = 0;
  std::unique_ptr<ProjectState> project;
  std::vector<StemTrack> stems;
  std::shared_ptr<const pcm_core::AudioBuffer> source;
};

// The output stays open and stops moving; without one the status shows the playhead.
struct PauseCommand {
  ProjectMix mix;
  std::uint64_t position_ms = 0;  // the project's playhead
};

struct StopCommand {};

struct SeekCommand {
  std::uint64_t position_ms = 0;
  std::uint64_t length_ms = 0;
};

// A mixer or practice change: only what the transport is built from crosses over.
struct UpdateMixCommand {
  ProjectMix mix;
};

struct AuditionCommand {
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  score_core::DrumArticulation articulation = score_core::DrumArticulation::Normal;
  std::uint8_t velocity = 0;
};

using AudioCommand = std::variant<SetSynthScoreCommand, PlayCommand, PauseCommand, StopCommand, SeekCommand,
                                  UpdateMixCommand, AuditionCommand>;

// What the transport queue holds.
using TransportCommand = std::variant<PlayCommand, PauseCommand, StopCommand>;

}  // namespace tolvane_engine
