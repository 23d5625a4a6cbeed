#pragma once
// The application's in-memory state of the open project (saved through the project document).
#include <cstdint>

#include "tolvane_engine/domain/project_content.hpp"
#include "tolvane_engine/domain/session_records.hpp"

namespace tolvane_engine {

// The content is the one the document's session record holds; the practice values are the
// record its workspace stores.
struct ProjectState : ProjectContent {
  AnalysisOptions analysis_options;
  std::uint64_t playback_position_ms = 0;
  bool playing = false;
  PracticeSettings practice;
  // The save takes the in-memory source audio when set.
  bool source_audio_loaded = false;
  std::uint64_t score_revision = 0;

  // Whether some mixer channel has kind "drums" (exact).
  bool has_drum_stem() const;
  bool operator==(const ProjectState&) const = default;
};

// A fresh, empty project.
ProjectState default_project_state();

}  // namespace tolvane_engine
