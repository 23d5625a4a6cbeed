#pragma once
// How long the audio thread plays a project. What it plays is a ProjectState of its own: an
// independent copy of the open project, made at each play through the audio thread's handle and
// owned by the thread from then on; a pause and mixer and practice changes send only the mix.
#include <cstdint>

#include "tolvane_engine/domain/project_state.hpp"

namespace tolvane_engine {

// No playback is shorter than this.
inline constexpr std::uint64_t kMinPlaybackMs = 250;

// The score's duration (0 without one), raised to the audio's when audio facts are present.
std::uint64_t project_duration_ms(const ProjectState& project);
// The project duration, at least 250 ms.
std::uint64_t playback_length_ms(const ProjectState& project);

}  // namespace tolvane_engine
