#pragma once
// The PDF drum sheet spells its measures as the score view does: the same measures, slots, note
// values, beams, flags, rests and signs, in the sheet's own frames.
#include <cstdint>

#include "engrave_core/sheet_content.hpp"
#include "score_core/drum_score.hpp"

namespace tolvane_engine {

// A speller over a copy of the score (normalized here) with the view's grid (0..5, as the
// quantization grids).
engrave_core::SheetSpeller sheet_speller(const score_core::DrumScore& score, std::uint8_t grid_index);

}  // namespace tolvane_engine
