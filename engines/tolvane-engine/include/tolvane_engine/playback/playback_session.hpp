#pragma once
// The project snapshot the audio thread plays: an independent copy of the open project, made
// at each call of the audio thread's handle and owned by the thread from then on.
#include <cstdint>

#include "tolvane_engine/domain/project_state.hpp"

namespace tolvane_engine {

using PlaybackSession = ProjectState;

// No playback is shorter than this.
inline constexpr std::uint64_t kMinPlaybackMs = 250;

// The score's duration (0 without one), raised to the audio's when audio facts are present.
std::uint64_t project_duration_ms(const PlaybackSession& session);
// The project duration, at least 250 ms.
std::uint64_t playback_length_ms(const PlaybackSession& session);

}  // namespace tolvane_engine
