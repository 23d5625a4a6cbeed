#pragma once
// Hits read off the frame net's activations: each hit output's peaks above its threshold, one
// stroke per piece at a time, with a velocity measured in the piece's bands of the spectrogram.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "onset_core/frame_net.hpp"
#include "onset_core/frame_spectrogram.hpp"
#include "score_core/drum_score.hpp"

namespace onset_core {

// A peak of one output: where it lies (a fraction of a frame from the peak's shape) and its logit.
struct FramePeak {
  double frame = 0.0;
  float logit = 0.0f;
};

// The peaks of one output's logits (a frame after frame series): local maxima at or above the
// threshold, the highest kept first, none within min_gap_frames of one kept.
std::vector<FramePeak> pick_frame_peaks(std::span<const float> logits, FrameNetPicking picking);

// The score's hits: snare, rimshot and cross-stick are picked as one piece from their summed
// probability at the snare's threshold, as are the three hats (at the closed hat's), the ride
// with its bell (at the ride's) and the three toms (at the high tom's); the output that peaks
// highest around a stroke names it. Velocities are read against the piece's own loudest strokes in the
// song; ghosts and accents are marked from them. Sorted by time, then piece.
std::vector<score_core::DrumScoreEvent> frame_net_hits(const FrameNetActivations& activations,
                                                       const std::array<FrameNetPicking, kFrameNetOutputs>& picking,
                                                       const FrameSpectrogram& spectrogram,
                                                       score_core::DrumEventSource source);

}  // namespace onset_core
