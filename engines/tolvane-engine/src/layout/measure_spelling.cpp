/*
 * Passes a measure on to spell_rhythm, splitting the time signature into numerator and denominator
 * so that callers can hand over the meter whole.
 */
#include "measure_spelling.hpp"

#include "tolvane_engine/domain/rhythm_spelling.hpp"

namespace tolvane_engine {

void spell_measure(MeasureLayout& measure, std::span<const score_core::DrumScoreEvent> events,
                   const score_core::TimeSignature& meter, std::uint8_t subdivisions, double grid_ms,
                   float staff_space) {
  spell_rhythm(measure, events, meter.numerator, meter.denominator, subdivisions, grid_ms, staff_space);
}

}  // namespace tolvane_engine
