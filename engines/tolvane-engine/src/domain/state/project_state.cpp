/*
 * Answers whether the mixer holds a drum stem, and builds the state a session starts from out of
 * default-constructed settings.
 */
#include "tolvane_engine/domain/project_state.hpp"

#include <algorithm>

namespace tolvane_engine {

bool ProjectState::has_drum_stem() const {
  return std::any_of(mixer.stems.begin(), mixer.stems.end(), [](const auto& s) { return s.kind == "drums"; });
}

ProjectState default_session_state() {
  ProjectState state;
  state.model_status = default_model_status();
  state.mixer = MixerState{};
  state.analysis_options = AnalysisOptions{};
  // Playback values are copied from a default PracticeSettings, so a fresh session follows any
  // change to those defaults.
  const PracticeSettings practice;
  state.synth_volume = practice.synth_volume;
  state.synth_muted = practice.synth_muted;
  state.synth_solo = practice.synth_solo;
  state.metronome_enabled = practice.metronome_enabled;
  state.metronome_volume = practice.metronome_volume;
  state.audition_mode = practice.audition_mode;
  state.speed = practice.speed;
  state.loop_region = practice.loop_region;
  state.input_kind = InputKind::AudioMix;
  state.score_revision = 1;
  return state;
}

}  // namespace tolvane_engine
