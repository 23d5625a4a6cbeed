#pragma once
// What a mixer or practice change, or a pause, hands the audio thread: the mixer, the practice
// settings and the length the loop is fitted to, and nothing of the score, the audio or the
// waveform. The score goes over with each change of it (update_synth_score), the tracks with
// each play.
#include <cstdint>

#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/playback/playback_length.hpp"

namespace tolvane_engine {

struct ProjectMix {
  MixerState mixer;
  PracticeSettings practice;
  std::uint64_t length_ms = kMinPlaybackMs;  // the project's playback length
  bool operator==(const ProjectMix&) const = default;
};

// Copies the project's mixer and practice settings; the rest stays where it is.
ProjectMix project_mix(const ProjectState& project);

}  // namespace tolvane_engine
