#include <cmath>
#include <numbers>

#include "sinc_resampler.hpp"

namespace resample_core::detail {
namespace {

// Blackman-Harris over x in [0, 1], squared for deeper stop-band attenuation.
double blackman_harris_squared(double x) {
  if (x < 0.0 || x > 1.0) return 0.0;
  const double a = 2.0 * std::numbers::pi * x;
  const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
  return w * w;
}

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

}  // namespace

SincTable make_sinc_table(double cutoff) {
  SincTable table;
  table.cutoff = cutoff;
  table.rows.resize((kOversampling + 1) * kSincTaps);
  const double half = static_cast<double>(kSincTaps) / 2.0;
  double sum = 0.0;
  for (std::size_t p = 0; p <= kOversampling; ++p) {
    const double frac = static_cast<double>(p) / static_cast<double>(kOversampling);
    for (std::size_t n = 0; n < kSincTaps; ++n) {
      // Distance from the output instant floor(t) + frac to input frame floor(t) - 127 + n.
      const double tau = frac + (half - 1.0) - static_cast<double>(n);
      const double value = cutoff * sinc(cutoff * tau) * blackman_harris_squared((tau + half) / (2.0 * half));
      table.rows[p * kSincTaps + n] = static_cast<float>(value);
      if (p < kOversampling) sum += value;
    }
  }
  // Unity gain at DC, averaged over the fractional positions.
  const double gain = static_cast<double>(kOversampling) / sum;
  for (float& v : table.rows) v = static_cast<float>(v * gain);
  return table;
}

}  // namespace resample_core::detail
