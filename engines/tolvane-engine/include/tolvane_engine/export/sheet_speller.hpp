#pragma once
// The PDF drum sheet lays its measures out as the score view does: the same bars (a pickup, none
// after the last hit), the same spelling and the same rule that a system holds fewer measures
// where their notes need the room, in the sheet's own frames.
#include <cstdint>

#include "engrave_core/sheet_content.hpp"
#include "score_core/drum_score.hpp"

namespace tolvane_engine {

// The sheet's layout of a copy of the score (normalized here) with the view's grid (0..5, as the
// quantization grids). A score longer than the sheet's limit gets its measure count alone.
engrave_core::SheetLayout sheet_layout(const score_core::DrumScore& score, std::uint8_t grid_index);

}  // namespace tolvane_engine
