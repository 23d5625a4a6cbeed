#include "percussion/frame/log_bands.hpp"

#include <algorithm>
#include <cmath>

#include "onset_core/frame_spectrogram.hpp"

namespace onset_core {

namespace {

// Ratio between neighbouring centres.
double band_ratio() { return std::pow(double{kFrameHighestHz} / kFrameLowestHz, 1.0 / (kFrameBands - 1)); }

double centre_hz(std::ptrdiff_t band) { return kFrameLowestHz * std::pow(band_ratio(), static_cast<double>(band)); }

}  // namespace

float log_band_centre_hz(std::size_t band) { return static_cast<float>(centre_hz(static_cast<std::ptrdiff_t>(band))); }

// Below a few hundred Hz the triangles are narrower than a bin (2.5 Hz apart at 30 Hz, bins 21.5 Hz
// apart at 44.1 kHz), so sampling them at the bins would leave low bands empty and tie each band
// to the rate. Instead the magnitudes are read as a line through the bins, and each weight is the
// triangle's integral against bin j's share of that line, over the triangle's area: a narrow band
// reads the line at its centre, a wide one the mean under it, and every rate reads alike.
LogBands::LogBands(std::uint32_t rate, std::size_t window) {
  const std::size_t bins = window / 2 + 1;
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(window);
  filters_.resize(kFrameBands);
  std::vector<double> share(bins);
  for (std::size_t b = 0; b < kFrameBands; ++b) {
    const auto band = static_cast<std::ptrdiff_t>(b);
    const double lo = centre_hz(band - 1), mid = centre_hz(band), hi = centre_hz(band + 1);
    auto triangle = [&](double f) {
      if (f <= lo || f >= hi) return 0.0;
      return f < mid ? (f - lo) / (mid - lo) : (hi - f) / (hi - mid);
    };
    // Between these points the triangle and both bins' shares are straight, so Simpson's rule
    // on each piece is exact.
    std::vector<double> points = {lo, mid, hi};
    for (auto j = static_cast<std::size_t>(std::ceil(lo / bin_hz)); static_cast<double>(j) * bin_hz < hi; ++j) {
      points.push_back(static_cast<double>(j) * bin_hz);
    }
    std::sort(points.begin(), points.end());
    std::fill(share.begin(), share.end(), 0.0);
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
      const double a = points[p], z = points[p + 1];
      if (z <= a) continue;
      const double m = 0.5 * (a + z);
      const auto j = static_cast<std::size_t>(std::floor(m / bin_hz));
      auto upper = [&](double f) { return f / bin_hz - static_cast<double>(j); };  // bin j + 1's share
      auto simpson = [&](auto&& g) { return (z - a) / 6.0 * (g(a) + 4.0 * g(m) + g(z)); };
      if (j < bins) share[j] += simpson([&](double f) { return triangle(f) * (1.0 - upper(f)); });
      if (j + 1 < bins) share[j + 1] += simpson([&](double f) { return triangle(f) * upper(f); });
    }
    const double area = 0.5 * (hi - lo);
    std::size_t first = bins, last = 0;
    for (std::size_t j = 0; j < bins; ++j) {
      if (share[j] > 0.0) first = std::min(first, j), last = j;
    }
    Filter& filter = filters_[b];
    filter.offset = weights_.size();
    if (first > last) continue;  // above the Nyquist frequency
    filter.first_bin = first;
    filter.count = last - first + 1;
    for (std::size_t j = first; j <= last; ++j) weights_.push_back(static_cast<float>(share[j] / area));
  }
}

void LogBands::apply(const float* magnitude, float* bands) const {
  for (std::size_t b = 0; b < filters_.size(); ++b) {
    const Filter& f = filters_[b];
    const float* w = weights_.data() + f.offset;
    const float* m = magnitude + f.first_bin;
    float sum = 0.0f;
    for (std::size_t i = 0; i < f.count; ++i) sum += w[i] * m[i];
    bands[b] = sum;
  }
}

}  // namespace onset_core
