#include "tolvane_engine/domain/project_state.hpp"

#include <algorithm>

namespace tolvane_engine {

bool ProjectState::has_drum_stem() const {
  return std::any_of(mixer.stems.begin(), mixer.stems.end(), [](const auto& s) { return s.kind == "drums"; });
}

ProjectState default_project_state() {
  ProjectState state;  // every record at its fresh-session values
  state.score_revision = 1;
  return state;
}

}  // namespace tolvane_engine
