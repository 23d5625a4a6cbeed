/*
 * Snaps a time to the nearest step counted from start and keeps it before end: 490 with step 125
 * in 0 to 500 rounds to 500, then clamps to 499.
 */
#include "tolvane_views/score/snap_time.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"

namespace tolvane_views::score {

std::uint64_t snap_time(double t, double step, double start, double end) {
  const double s = std::fmax(step, 1.0);
  const double last = end - 1.0;
  // An empty span or NaN end leaves only start.
  const double hi = std::isnan(last) ? start : std::max(start, last);
  const double v = start + std::round((t - start) / s) * s;
  return base_core::round_saturating<std::uint64_t>(base_core::clamp_propagating_nan(v, start, hi));
}

}  // namespace tolvane_views::score
