/*
 * Spreads a project state over the session, analysis options and workspace of a new document,
 * whose other members keep their defaults.
 */
#include "tolvane_engine/project/document_from_state.hpp"

namespace tolvane_engine {

TolvaneProjectDocument project_document_from_state(const ProjectState& state) {
  TolvaneProjectDocument d;
  TolvaneProjectSession& s = d.project.session;
  // Assigning through the base reference fills just the `ProjectContent` part of the session.
  static_cast<ProjectContent&>(s) = state;
  if (state.audio_metadata) s.source_modified_unix_ms = state.audio_metadata->source_modified_unix_ms;
  d.project.analysis_options = state.analysis_options;
  TolvaneProjectWorkspace& w = d.project.workspace;
  w.playback_position_ms = state.playback_position_ms;
  w.practice = state.practice;
  return d;
}

}  // namespace tolvane_engine
