#pragma once
// The colour of each kit piece, shared by the groove grid, the score and the waveform.
#include "score_core/drum_kinds.hpp"
#include "wenlo_kit/core/color.hpp"

namespace tolvane_views {

// Opaque; the light theme's colour is the dark one with red and blue times 0.76 and green
// times 0.72, rounded down, so it holds its contrast on a light background.
wenlo_kit::Color32 piece_color(score_core::DrumKitPiece piece, bool dark);

}  // namespace tolvane_views
