#pragma once
// Rhythm spelling: the hits of one measure as chords on a tick grid, in two voices, with note
// values, heads, marks, stems, beams, flags and rests, in staff coordinates.
#include <cstdint>
#include <span>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/layout_records.hpp"

namespace tolvane_engine {

// Fills measure.notes, stems, beams, flags and rests (empty on entry) from the frame's start_ms,
// end_ms, staff_bottom, content_left and content_right. Subdivisions 0 count as 1, a grid below
// 1 ms as 1 ms; hits outside the measure are clamped into it.
void spell_rhythm(MeasureLayout& measure, std::span<const score_core::DrumScoreEvent> hits, std::uint8_t numerator,
                  std::uint8_t denominator, std::uint8_t subdivisions, double grid_ms, float staff_space);

}  // namespace tolvane_engine
