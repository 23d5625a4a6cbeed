#pragma once
#include <cmath>

namespace onset_core {
// A strict weak order on floats with NaN last, so sorting lists that may hold NaN stays defined.
inline bool total_less(float a, float b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}
}  // namespace onset_core
