/*
 * Gives the project's length as the longer of score and audio, with 0 for a missing one; playback
 * lasts at least kMinPlaybackMs, however short both are.
 */
#include "tolvane_engine/playback/playback_session.hpp"

#include <algorithm>

namespace tolvane_engine {

std::uint64_t project_duration_ms(const ProjectState& session) {
  std::uint64_t duration = session.score ? session.score->duration_ms : 0;
  if (session.audio_metadata) duration = std::max(duration, session.audio_metadata->duration_ms);
  return duration;
}

std::uint64_t playback_length_ms(const ProjectState& session) {
  return std::max(project_duration_ms(session), kMinPlaybackMs);
}

}  // namespace tolvane_engine
