#include "project_from_document.hpp"

#include <algorithm>
#include <cmath>

#include "tolvane_app_core/project_accessors.hpp"

namespace tolvane_app_core {
namespace {

template <class F>
F fitted(F value, F lo, F hi, F otherwise) {
  return std::isfinite(value) ? std::clamp(value, lo, hi) : otherwise;
}

}  // namespace

tolvane_engine::ProjectState project_from_document(const tolvane_engine::TolvaneProjectDocument& document) {
  tolvane_engine::ProjectState p = tolvane_engine::default_project_state();
  static_cast<tolvane_engine::ProjectContent&>(p) = document.project.session;
  // The engine's status is this machine's, not the one the document was saved with.
  p.model_status = tolvane_engine::default_model_status();
  p.analysis_options = document.project.analysis_options;
  p.playback_position_ms = document.project.workspace.playback_position_ms;
  // Shown as a save or the next edit would leave it: a tempo of 1e39 or a hit past the end is
  // settled now, not at the first edit.
  if (p.score) p.score->normalize();
  p.mixer.master_volume = fitted(p.mixer.master_volume, 0.0f, 2.0f, 1.0f);
  for (auto& stem : p.mixer.stems) stem.volume = fitted(stem.volume, 0.0f, 2.0f, 1.0f);
  auto& options = p.analysis_options;
  options.sensitivity = fitted(options.sensitivity, 0.0f, 1.0f, 0.62f);
  options.quantize_strength = fitted(options.quantize_strength, 0.0f, 1.0f, 0.85f);
  if (options.quantization.find_first_not_of(" \t\n\r\f\v") == std::string::npos) options.quantization = "1/16";
  if (const auto& practice = document.project.workspace.practice) {
    const tolvane_engine::PracticeSettings defaults;
    tolvane_engine::PracticeSettings fit = *practice;
    fit.synth_volume = fitted(fit.synth_volume, 0.0f, 2.0f, defaults.synth_volume);
    fit.metronome_volume = fitted(fit.metronome_volume, 0.0f, 2.0f, defaults.metronome_volume);
    fit.speed = fitted(fit.speed, 0.5, 1.5, defaults.speed);
    fit.loop_region = fit_loop_to_length(fit.loop_region, project_duration_ms(p));
    p.practice = fit;
  }
  return p;
}

}  // namespace tolvane_app_core
