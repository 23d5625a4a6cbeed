#pragma once
// Rhythm spelling: a measure's rhythm placed on the staff in two voices, with note heads, marks,
// dots, stems, beams, flags, rests and tuplets, in staff coordinates.
#include <cstdint>
#include <span>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/layout_records.hpp"
#include "tolvane_engine/domain/measure_rhythm.hpp"

namespace tolvane_engine {

// Fills measure.notes, stems, beams, flags, rests, marks and tuplets (empty on entry) from the
// rhythm of `hits` (the hits it was read from), each tick at its share of the frame's
// content_left..content_right, on the staff whose bottom line is staff_bottom.
void place_rhythm(MeasureLayout& measure, const MeasureRhythm& rhythm, std::span<const score_core::DrumScoreEvent> hits,
                  float staff_space);

// A whole measure of the meter from the frame's start_ms: measure_rhythm, then place_rhythm.
// Subdivisions 0 count as 1, a grid below 1 ms as 1 ms; the beat is the grid times its
// subdivisions; hits outside the measure are clamped into it.
void spell_rhythm(MeasureLayout& measure, std::span<const score_core::DrumScoreEvent> hits, std::uint8_t numerator,
                  std::uint8_t denominator, std::uint8_t subdivisions, double grid_ms, float staff_space);

}  // namespace tolvane_engine
