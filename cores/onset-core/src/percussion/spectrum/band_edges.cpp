/*
 * Turns a fixed table of frequency limits into inclusive FFT bin ranges for one sample rate, ready
 * for the band measures to loop over.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "onset_core/spectrum.hpp"

namespace onset_core {

namespace {
struct BandHz {
  float from;
  float to;
};
constexpr BandHz kBands[kBandCount] = {
    {35, 84}, {84, 156}, {156, 320}, {320, 1150}, {1150, 3600}, {2800, 6500},
    {7500, 16500}, {35, 115}, {100, 340}, {5000, 16500}, {40, 320},
};
}  // namespace

BandEdges compute_band_edges(std::uint32_t sample_rate) {
  BandEdges edges;
  edges.bin_hz = static_cast<float>(sample_rate) * 0x1p-11f;
  for (std::size_t b = 0; b < kBandCount; ++b) {
    // The lower limit of 1 keeps the DC bin out. At 44100 Hz a bin is about 21.53 Hz wide, so 35
    // to 84 Hz becomes bins 2 to 4.
    const float lo_f = std::fmax(std::round(kBands[b].from / edges.bin_hz), 1.0f);
    const float hi_f = std::fmin(std::round(kBands[b].to / edges.bin_hz), 1024.0f);
    const auto lo = std::min(base_core::saturating_cast<std::uint32_t>(lo_f), 1024u);
    const auto hi = base_core::saturating_cast<std::uint32_t>(hi_f);
    // A band above half the sample rate collapses to bin 1024: at 8000 Hz, 7500 / 3.90625 is 1920,
    // clamped to 1024.
    edges.bands[b] = BandRange{lo, std::min(std::max(hi, lo), 1024u)};
  }
  return edges;
}

}  // namespace onset_core
