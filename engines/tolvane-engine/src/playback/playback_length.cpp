/*
 * Takes the longer of the score and the audio as the project's length, counting a missing one as
 * 0, and raises that to kMinPlaybackMs for playback.
 */
#include "tolvane_engine/playback/playback_length.hpp"

#include <algorithm>

namespace tolvane_engine {

std::uint64_t project_duration_ms(const ProjectState& project) {
  std::uint64_t duration = project.score ? project.score->duration_ms : 0;
  if (project.audio_metadata) duration = std::max(duration, project.audio_metadata->duration_ms);
  return duration;
}

std::uint64_t playback_length_ms(const ProjectState& project) {
  return std::max(project_duration_ms(project), kMinPlaybackMs);
}

}  // namespace tolvane_engine
