/*
 * Reduces a magnitude spectrum, or a pair of spectra for flux, to single figures that describe
 * loudness, shape and change. Functions that take a bin range treat both bounds as inclusive and
 * call check_range before they touch the spectrum, while the centroid runs over all kBinCount
 * bins. Nothing is kept between calls.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "onset_core/spectrum.hpp"

namespace onset_core {

namespace {
constexpr float kTiny = 0x1p-23f;

// Ranges come from compute_band_edges; anything else is a programming error. It stops here in
// every build: an optimized build would otherwise read past the spectrum.
void check_range(std::uint32_t lo, std::uint32_t hi) {
  // lo may be one past hi, which denotes an empty range. Testing hi first also means hi + 1 cannot
  // wrap.
  if (hi <= 1024 && lo <= hi + 1) return;
  std::fprintf(stderr, "onset-core: band range %u..%u lies outside the spectrum\n", lo, hi);
  std::abort();
}

float range_width(std::uint32_t lo, std::uint32_t hi) {
  return hi < lo ? 1.0f : static_cast<float>(hi - lo + 1);
}

float sum_squares(Magnitudes m, std::uint32_t lo, std::uint32_t hi) {
  float sum = 0.0f;
  for (std::uint32_t k = lo; k <= hi && k < kBinCount; ++k) sum += m[k] * m[k];
  return sum;
}
}  // namespace

float band_energy(Magnitudes m, std::uint32_t lo, std::uint32_t hi) {
  check_range(lo, hi);
  return std::sqrt(sum_squares(m, lo, hi));
}

float band_rms(Magnitudes m, std::uint32_t lo, std::uint32_t hi) {
  check_range(lo, hi);
  return std::sqrt(sum_squares(m, lo, hi) / range_width(lo, hi));
}

float band_flatness(Magnitudes m, std::uint32_t lo, std::uint32_t hi) {
  check_range(lo, hi);
  if (hi < lo) return 0.0f;
  double log_sum = 0.0;
  double sum = 0.0;
  bool any_above_floor = false;
  for (std::uint32_t k = lo; k <= hi; ++k) {
    double v = m[k];
    // The floor keeps the logarithm finite for a zero bin; a NaN fails this comparison too and is
    // replaced by the floor.
    if (v > 1e-8) any_above_floor = true;
    else v = 1e-8;
    log_sum += std::log(v);
    sum += v;
  }
  if (!any_above_floor || sum <= 1e-12) return 0.0f;
  const double n = static_cast<double>(hi - lo + 1);
  // Geometric mean over arithmetic mean: equal bins give 1, and one dominant bin pulls the result
  // towards 0.
  const double flatness = std::exp(log_sum / n) / (sum / n);
  return static_cast<float>(flatness > 1.0 ? 1.0 : flatness);
}

float spectral_centroid(Magnitudes m, float bin_hz) {
  float weighted = 0.0f;
  float sum = 0.0f;
  for (std::size_t k = 0; k < kBinCount; ++k) {
    weighted += static_cast<float>(k) * bin_hz * m[k];
    sum += m[k];
  }
  return sum <= kTiny ? 0.0f : weighted / sum;
}

std::pair<float, float> band_peak(Magnitudes m, std::uint32_t lo, std::uint32_t hi, float bin_hz) {
  check_range(lo, hi);
  if (hi < lo) return {bin_hz * static_cast<float>(lo), 0.0f};
  float best = 0.0f;
  std::uint32_t p = lo;
  float sum = 0.0f;
  for (std::uint32_t k = lo; k <= hi; ++k) {
    if (m[k] > best) {
      best = m[k];
      p = k;
    }
    sum += m[k];
  }
  float position = static_cast<float>(p);
  // Interpolation needs a neighbour on both sides within the range, so a peak at either edge stays
  // on its bin.
  if (lo < p && p < hi) {
    const float a = m[p - 1];
    const float b = m[p];
    const float c = m[p + 1];
    const float d = a - 2.0f * b + c;
    if (std::fabs(d) > 1e-9f) {
      // Vertex of the parabola through the three bins: for 2, 4, 3, d is -3 and the offset is -0.5
      // / -3, about 0.17 of a bin towards the larger neighbour.
      float offset = (a - c) * 0.5f / d;
      offset = offset < -0.5f ? -0.5f : (offset > 0.5f ? 0.5f : offset);
      position += offset;
    }
  }
  const float mean = sum / range_width(lo, hi);
  return {bin_hz * position, mean > kTiny ? best / mean : 0.0f};
}

float band_log_flux(Magnitudes m, Magnitudes previous, std::uint32_t lo, std::uint32_t hi, float gamma) {
  check_range(lo, hi);
  float sum = 0.0f;
  for (std::uint32_t k = lo; k <= hi && k < kBinCount; ++k) {
    // The logarithm compresses level, and a larger gamma gives quiet bins more weight. Falling
    // bins are skipped below so that decay cannot cancel an attack.
    const float rise = std::log1p(gamma * m[k]) - std::log1p(gamma * previous[k]);
    if (rise > 0.0f) sum += rise;
  }
  return sum;
}

}  // namespace onset_core
