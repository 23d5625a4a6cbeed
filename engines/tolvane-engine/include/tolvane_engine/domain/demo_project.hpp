#pragma once
// The built-in example: the eight-bar groove "Pocket Study" at 106 BPM and a project around it.
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/project_state.hpp"

namespace tolvane_engine {

// The demo groove: 117 hits, 18113 ms, normalized. Same score on every call.
score_core::DrumScore build_demo_score();
// The 420-point waveform drawn from a score's hits (the demo's placeholder overview).
std::vector<WaveformPoint> build_demo_waveform(const score_core::DrumScore& score);
// The demo project state with placeholder audio facts; synthesizes no audio.
ProjectState build_demo_project();

}  // namespace tolvane_engine
