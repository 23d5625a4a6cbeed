#pragma once
// Snapping a time to the grid, as the score view and the groove grid both do it.
#include <cstdint>

namespace tolvane_views::score {

// t moved to the nearest multiple of step (at least 1 ms) counted from start, kept within
// [start, end − 1] (start when end ≤ start), in whole ms; halves round away from zero and
// values outside the u64 range saturate.
std::uint64_t snap_time(double t, double step, double start, double end);

}  // namespace tolvane_views::score
