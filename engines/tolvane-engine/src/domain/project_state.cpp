#include "tolvane_engine/domain/project_state.hpp"

#include <algorithm>

namespace tolvane_engine {

bool ProjectState::has_drum_stem() const {
  return std::any_of(mixer.stems.begin(), mixer.stems.end(), [](const auto& s) { return s.kind == "drums"; });
}

PracticeSettings ProjectState::practice() const {
  PracticeSettings p;
  p.synth_volume = synth_volume;
  p.synth_muted = synth_muted;
  p.synth_solo = synth_solo;
  p.metronome_enabled = metronome_enabled;
  p.metronome_volume = metronome_volume;
  p.audition_mode = audition_mode;
  p.speed = speed;
  p.loop_region = loop_region;
  return p;
}

void ProjectState::set_practice(const PracticeSettings& p) {
  synth_volume = p.synth_volume;
  synth_muted = p.synth_muted;
  synth_solo = p.synth_solo;
  metronome_enabled = p.metronome_enabled;
  metronome_volume = p.metronome_volume;
  audition_mode = p.audition_mode;
  speed = p.speed;
  loop_region = p.loop_region;
}

ProjectState default_session_state() {
  ProjectState state;
  state.model_status = default_model_status();
  state.mixer = MixerState{};
  state.analysis_options = AnalysisOptions{};
  state.set_practice(PracticeSettings{});
  state.input_kind = InputKind::AudioMix;
  state.score_revision = 1;
  return state;
}

}  // namespace tolvane_engine
