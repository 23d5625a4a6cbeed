/*
 * Builds a SessionMix from the mixer, practice() and the playback length.
 */
#include "tolvane_engine/playback_control/session_mix.hpp"

namespace tolvane_engine {

SessionMix session_mix(const ProjectState& project) {
  return SessionMix{project.mixer, project.practice(), playback_length_ms(project)};
}

}  // namespace tolvane_engine
