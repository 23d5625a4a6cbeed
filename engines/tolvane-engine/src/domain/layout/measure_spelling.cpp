/*
 * Accepts a measure with its events and spelling settings and leaves the measure unchanged; the
 * void casts only mark parameters as unused.
 */
#include "measure_spelling.hpp"

namespace tolvane_engine {

void spell_measure(MeasureLayout& measure, std::span<const score_core::DrumScoreEvent> events,
                   const score_core::TimeSignature& meter, std::uint8_t subdivisions, double grid_ms,
                   float staff_space) {
  (void)measure, (void)events, (void)meter, (void)subdivisions, (void)grid_ms, (void)staff_space;
}

}  // namespace tolvane_engine
