#pragma once
// Fixed spectrum machinery of drum analysis: Hann window, 2048-point transform, bands, band measures.
#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace onset_core {

inline constexpr std::size_t kFrameSize = 1024;
inline constexpr std::size_t kFftSize = 2048;
inline constexpr std::size_t kBinCount = 1025;
inline constexpr std::size_t kHopSize = 256;

using Magnitudes = std::span<const float, kBinCount>;

struct SpectrumTables {
  std::array<float, kFrameSize> hann{};
  std::array<float, kFftSize / 2> cos{};
  std::array<float, kFftSize / 2> sin{};
  std::array<std::uint16_t, kFftSize> bit_reversal{};
};

// Inclusive bin range.
struct BandRange {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
};

inline constexpr std::size_t kBandCount = 11;

struct BandEdges {
  std::array<BandRange, kBandCount> bands{};
  float bin_hz = 0.0f;
};

// The four tables, built once per analysis.
SpectrumTables build_spectrum_tables();
// The eleven band ranges for a sample rate.
BandEdges compute_band_edges(std::uint32_t sample_rate);
// Magnitudes of one mean-removed, windowed, zero-padded frame, scaled by 1/512.
void compute_drum_spectrum(const SpectrumTables& tables, std::span<const float, kFrameSize> frame,
                           std::span<float, kFftSize> scratch_re, std::span<float, kFftSize> scratch_im,
                           std::span<float, kBinCount> magnitudes);

// sqrt of the summed squares over lo..hi.
float band_energy(Magnitudes m, std::uint32_t lo, std::uint32_t hi);
// Root mean square over lo..hi.
float band_rms(Magnitudes m, std::uint32_t lo, std::uint32_t hi);
// Geometric over arithmetic mean over lo..hi, 0..1.
float band_flatness(Magnitudes m, std::uint32_t lo, std::uint32_t hi);
// Magnitude-weighted mean frequency of the whole spectrum.
float spectral_centroid(Magnitudes m, float bin_hz);
// Refined peak frequency in lo..hi and its peak-over-mean.
std::pair<float, float> band_peak(Magnitudes m, std::uint32_t lo, std::uint32_t hi, float bin_hz);
// Summed positive rise of log(1 + gamma * m) over lo..hi.
float band_log_flux(Magnitudes m, Magnitudes previous, std::uint32_t lo, std::uint32_t hi, float gamma);

}  // namespace onset_core
