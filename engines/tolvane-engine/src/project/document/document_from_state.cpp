#include "tolvane_engine/project/document_from_state.hpp"

namespace tolvane_engine {

TolvaneProjectDocument project_document_from_state(const ProjectState& state) {
  TolvaneProjectDocument d;
  TolvaneProjectSession& s = d.project.session;
  s.input_kind = state.input_kind;
  s.source_path = state.source_path;
  if (state.audio_metadata) s.source_modified_unix_ms = state.audio_metadata->source_modified_unix_ms;
  s.source_name = state.source_name;
  s.audio_metadata = state.audio_metadata;
  s.waveform = state.waveform;
  s.waveform_levels = state.waveform_levels;
  s.score = state.score;
  s.model_status = state.model_status;
  s.mixer_state = state.mixer;
  d.project.analysis_options = state.analysis_options;
  TolvaneProjectWorkspace& w = d.project.workspace;
  w.playback_position_ms = state.playback_position_ms;
  w.practice = state.practice();
  return d;
}

}  // namespace tolvane_engine
