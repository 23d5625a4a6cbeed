#pragma once
// The one place the layout hands a measure to the rhythm speller.
#include <cstdint>
#include <span>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/layout_records.hpp"

namespace tolvane_engine {

void spell_measure(MeasureLayout& measure, std::span<const score_core::DrumScoreEvent> events,
                   const score_core::TimeSignature& meter, std::uint8_t subdivisions, double grid_ms,
                   float staff_space);

}  // namespace tolvane_engine
