/*
 * Turns audio into one feature record per hop. compute_frame_records slides a window over the mono
 * signal and hands it to a FrameFeatureExtractor, whose next method takes the spectrum, measures
 * it band by band and compares it with the frame before. That comparison relies on stored state,
 * so frames must arrive in time order and each signal needs its own extractor.
 */
#include "onset_core/frame_features.hpp"

#include <algorithm>
#include <cmath>

namespace onset_core {

struct FrameFeatureExtractor::State {
  SpectrumTables tables = build_spectrum_tables();
  BandEdges edges;
  std::array<float, kFftSize> re{};
  std::array<float, kFftSize> im{};
  std::array<float, kBinCount> magnitudes{};
  std::array<float, kBinCount> previous{};
  // Previous E0, E1, E2, E4, E5, E6, R2, R4, R5, R6.
  std::array<float, 10> previous_levels{};
  // True until one frame has been stored, so the zeroed history is not taken for silence and the
  // opening frame does not look like an onset.
  bool first = true;
};

FrameFeatureExtractor::FrameFeatureExtractor(std::uint32_t sample_rate) : state_(std::make_unique<State>()) {
  state_->edges = compute_band_edges(sample_rate);
}

FrameFeatureExtractor::~FrameFeatureExtractor() = default;

namespace {
float width(BandRange b) { return b.hi < b.lo ? 1.0f : static_cast<float>(b.hi - b.lo + 1); }
}  // namespace

Magnitudes FrameFeatureExtractor::magnitudes() const { return Magnitudes(state_->magnitudes); }

FrameFeatures FrameFeatureExtractor::next(std::span<const float, kFrameSize> frame) {
  State& s = *state_;
  compute_drum_spectrum(s.tables, frame, s.re, s.im, s.magnitudes);
  const Magnitudes m(s.magnitudes);
  const Magnitudes prev(s.previous);
  const auto& b = s.edges.bands;
  FrameFeatures f;

  float squares = 0.0f;
  for (float x : frame) squares += x * x;
  // Taken from the raw samples, so a constant offset counts here although the spectrum has its
  // mean removed.
  f[field::rms] = std::sqrt(squares / 1024.0f);

  for (std::size_t i = 0; i < 7; ++i) f[field::E0 + i] = band_energy(m, b[i].lo, b[i].hi);
  f[field::R2] = band_rms(m, b[2].lo, b[2].hi);
  f[field::R4] = band_rms(m, b[4].lo, b[4].hi);
  f[field::R5] = band_rms(m, b[5].lo, b[5].hi);
  f[field::R6] = band_rms(m, b[6].lo, b[6].hi);

  // The loop below writes by position into the ten fields from dE0 on, so this order must match
  // those fields as well as previous_levels.
  const std::array<float, 10> levels = {f[field::E0], f[field::E1], f[field::E2], f[field::E4], f[field::E5],
                                        f[field::E6], f[field::R2], f[field::R4], f[field::R5], f[field::R6]};
  if (!s.first) {
    // Dividing by the width gives the average rise per bin, so a wide band does not score higher
    // merely for having more bins.
    f[field::low_flux] = band_log_flux(m, prev, b[7].lo, b[7].hi, 12.0f) / width(b[7]);
    f[field::mid_flux] = 0.65f * band_log_flux(m, prev, b[8].lo, b[8].hi, 18.0f) / width(b[8]) +
                         0.35f * band_log_flux(m, prev, b[4].lo, b[4].hi, 16.0f) / width(b[4]);
    f[field::high_flux] = band_log_flux(m, prev, b[9].lo, b[9].hi, 85.0f) / width(b[9]);
    // fmax turns a NaN difference into 0.
    for (std::size_t i = 0; i < 10; ++i) f[field::dE0 + i] = std::fmax(levels[i] - s.previous_levels[i], 0.0f);
  }

  const auto [peak_hz, peakiness] = band_peak(m, b[10].lo, b[10].hi, s.edges.bin_hz);
  f[field::centroid_hz] = spectral_centroid(m, s.edges.bin_hz);
  f[field::snap_flatness] = band_flatness(m, b[4].lo, b[4].hi);
  f[field::air_flatness] = band_flatness(m, b[5].lo, b[5].hi);
  f[field::low_peak_hz] = peak_hz;
  f[field::low_peakiness] = peakiness;

  // History is replaced only after the comparisons above; any earlier and the frame would be
  // compared with itself.
  s.previous = s.magnitudes;
  s.previous_levels = levels;
  s.first = false;
  return f;
}

std::optional<std::vector<FrameFeatures>> compute_frame_records(std::span<const float> mono, std::uint32_t sample_rate,
                                                                const base_core::CancelToken* cancel) {
  constexpr std::size_t kFramesPerPoll = 256;
  std::vector<FrameFeatures> records;
  if (mono.size() < kFrameSize) return records;
  // The size check above keeps this unsigned subtraction from wrapping. Exactly kFrameSize samples
  // give one record, and trailing samples that cannot complete another frame are dropped.
  const std::size_t n = (mono.size() - kFrameSize) / kHopSize + 1;
  records.reserve(n);
  FrameFeatureExtractor extractor(sample_rate);
  for (std::size_t i = 0; i < n; ++i) {
    // The first poll is at i = 0, so a token cancelled beforehand stops the work before any frame.
    // Partial records are discarded, and nullopt tells cancellation from the empty result for
    // short audio.
    if (cancel && i % kFramesPerPoll == 0 && cancel->is_cancelled()) return std::nullopt;
    records.push_back(extractor.next(std::span<const float, kFrameSize>(mono.data() + i * kHopSize, kFrameSize)));
  }
  return records;
}

}  // namespace onset_core
