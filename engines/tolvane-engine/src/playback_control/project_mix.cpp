/*
 * Copies the mixer, practice settings and playback length into a ProjectMix.
 */
#include "tolvane_engine/playback_control/project_mix.hpp"

namespace tolvane_engine {

ProjectMix project_mix(const ProjectState& project) {
  return ProjectMix{project.mixer, project.practice, playback_length_ms(project)};
}

}  // namespace tolvane_engine
