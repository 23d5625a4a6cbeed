#pragma once
// The mixer's level meters, estimated from the waveform overview and the score's hits at the
// playhead and the mixer settings; never reads the audio that plays. Cheap enough for every
// drawn frame, and allocates nothing.
#include <cstddef>
#include <span>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/project_state.hpp"

namespace tolvane_engine {

// Each within 0..1.
struct StemMeterLevels {
  float left = 0.0f;
  float right = 0.0f;
  float left_low = 0.0f;   // 0.68 × left
  float right_low = 0.0f;  // 0.66 × right
  float drums = 0.0f;
  float accompaniment = 0.0f;
  float synth = 0.0f;
  bool operator==(const StemMeterLevels&) const = default;
};

// Advances `phase` (the left/right wobble) by 0.42 rad per call.
StemMeterLevels estimate_stem_meter(const ProjectState& project, float& phase);
// Leading events (sorted by time) whose time + 130 ms lies before `time_ms`.
std::size_t events_before_time(std::span<const score_core::DrumScoreEvent> events, std::uint64_t time_ms);

}  // namespace tolvane_engine
