#pragma once
// Where each hit of a sheet measure sits on the staff, and which hand notes share a beam.
// PDF points, y upwards, staff space 8.
#include <cstdint>
#include <span>
#include <vector>

#include "score_core/drum_score.hpp"

namespace engrave_core {

struct NoteheadPlacement {
  const score_core::DrumScoreEvent* event = nullptr;  // borrowed from the normalized score
  float x = 0.0f;
  float y = 0.0f;
  float stem_end = 0.0f;  // the beam's y once beamed
  bool stem_down = false;
  bool beamed = false;
};

struct BeamSpan {
  float x1 = 0.0f;
  float x2 = 0.0f;
  float y = 0.0f;  // lower edge of the main beam
  std::uint8_t count = 1;
  bool operator==(const BeamSpan&) const = default;
};

// Offset of a piece's notehead above the bottom staff line.
float notehead_offset(score_core::DrumKitPiece piece);
// Kick and pedal hi-hat: the feet voice, stems down.
bool is_feet_voice(score_core::DrumKitPiece piece);

namespace pdf {
// The events with start <= time < end, in score order (events sorted by time, as normalized).
std::vector<const score_core::DrumScoreEvent*> collect_events_in_window(
    std::span<const score_core::DrumScoreEvent> events, double start_ms, double end_ms);
}  // namespace pdf

// One placement per window event, x mapped from the time into [content x, content x + width).
std::vector<NoteheadPlacement> collect_notehead_positions(std::span<const score_core::DrumScoreEvent* const> window,
                                                          double measure_start_ms, double measure_duration_ms,
                                                          float content_x, float content_width,
                                                          float staff_bottom_y);

// Beams of the hands voice, one per beat with at least two onsets; updates the beamed placements.
std::vector<BeamSpan> compute_beams(std::vector<NoteheadPlacement>& placements, double measure_start_ms,
                                    double beat_ms);

// Smallest difference between neighbours of sorted onsets; infinity for fewer than two.
double min_onset_gap(std::span<const std::uint64_t> onsets);

}  // namespace engrave_core
