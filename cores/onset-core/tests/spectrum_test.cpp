/*
 * Checks the drum spectrum and the measures built on it against values known beforehand: a
 * transform summed directly in double precision, pure tones, noise, silence and hand-set
 * magnitudes. The spectrum tests go through one helper that builds its tables once and keeps them
 * for later calls. The feature tests feed 1024-sample frames to an extractor that remembers the
 * preceding frame, so call order matters and each scenario starts with a fresh extractor. The band
 * measures are called directly on magnitude arrays, down to the ranges that must abort the
 * process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "onset_core/frame_features.hpp"
#include "onset_core/spectrum.hpp"

namespace {

using namespace onset_core;

// Edges are bin numbers, so they move with the rate: a bin is 44100 / 2048 = 21.5 Hz wide at 44100
// but 3.9 Hz at 8000, and band 0 starts at bin 2 in one and bin 9 in the other. Edges past the top
// stop at bin 1024, and rate 0 puts every edge there instead of dividing by zero.
TEST(BandEdges, MatchTheBandTableAtCommonRates) {
  struct Case {
    std::uint32_t rate;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bands;
  };
  const Case cases[] = {
      {44100, {{2, 4}, {4, 7}, {7, 15}, {15, 53}, {53, 167}, {130, 302}, {348, 766}, {2, 5}, {5, 16}, {232, 766}, {2, 15}}},
      {8000, {{9, 22}, {22, 40}, {40, 82}, {82, 294}, {294, 922}, {717, 1024}, {1024, 1024}, {9, 29}, {26, 87}, {1024, 1024}, {10, 82}}},
      {0, {{1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024},
           {1024, 1024}, {1024, 1024}, {1024, 1024}}},
  };
  for (const Case& c : cases) {
    const BandEdges edges = compute_band_edges(c.rate);
    for (std::size_t b = 0; b < kBandCount; ++b) {
      EXPECT_EQ(edges.bands[b].lo, c.bands[b].first) << c.rate << " band " << b;
      EXPECT_EQ(edges.bands[b].hi, c.bands[b].second) << c.rate << " band " << b;
    }
  }
}

// `frame` must hold at least kFrameSize samples, since the fixed-size span is made from its bare
// pointer. `re` and `im` are work buffers; only the magnitudes are returned.
std::vector<float> spectrum_of(const std::vector<float>& frame) {
  static const SpectrumTables tables = build_spectrum_tables();
  std::vector<float> re(kFftSize), im(kFftSize), m(kBinCount);
  compute_drum_spectrum(tables, std::span<const float, kFrameSize>(frame.data(), kFrameSize),
                        std::span<float, kFftSize>(re.data(), kFftSize), std::span<float, kFftSize>(im.data(), kFftSize),
                        std::span<float, kBinCount>(m.data(), kBinCount));
  return m;
}

TEST(DrumSpectrum, AgreesWithADirectTransform) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
  std::vector<float> frame(kFrameSize);
  for (float& x : frame) x = dist(rng) + 0.3f;  // an offset the mean removal must take out
  const auto m = spectrum_of(frame);
  double mean = 0;
  for (float x : frame) mean += x;
  mean /= kFrameSize;
  // Both ends of the spectrum, 0 and 1024, are included along with bins between them.
  for (std::size_t k : {0u, 1u, 3u, 100u, 511u, 777u, 1024u}) {
    std::complex<double> sum = 0;
    for (std::size_t j = 0; j < kFrameSize; ++j) {
      // A Hann window with period 1024, applied after the mean is taken out. Its weights add up to
      // 512, the divisor below. The transform length is 2048, so the frame counts as followed by
      // 1024 zeros.
      const double w = 0.5 * (1 - std::cos(2 * M_PI * j / 1024.0));
      sum += (frame[j] - mean) * w * std::polar(1.0, -2 * M_PI * double(k) * double(j) / 2048.0);
    }
    EXPECT_NEAR(m[k], std::abs(sum) / 512.0, 2e-5) << k;
  }
}

TEST(DrumSpectrum, ConstantFrameIsNearSilent) {
  const auto m = spectrum_of(std::vector<float>(kFrameSize, 0.7f));
  for (float v : m) EXPECT_LT(v, 1e-4f);  // 0.35 at DC without the mean removal
}

TEST(FrameFeatures, SilenceGivesZerosAndTheLowBandStart) {
  FrameFeatureExtractor extractor(44100);
  const std::vector<float> silence(kFrameSize, 0.0f);
  // The first pass has no preceding frame and the second has a silent one; neither may yield
  // anything but zeros.
  for (int frame = 0; frame < 2; ++frame) {
    const FrameFeatures f = extractor.next(std::span<const float, kFrameSize>(silence.data(), kFrameSize));
    for (std::size_t i = 0; i < field::count; ++i) {
      if (i == field::low_peak_hz) continue;
      EXPECT_EQ(f[i], 0.0f) << "field " << i;
    }
    // With no peak to find, the frequency falls back to the search range's lowest bin: 2 * 21.5 =
    // 43 Hz.
    EXPECT_FLOAT_EQ(f[field::low_peak_hz], 2 * 44100.0f / 2048.0f);
  }
}

TEST(FrameFeatures, FirstFrameHasNoRiseOrFluxButTheSecondDoes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> quiet(kFrameSize), loud(kFrameSize);
  for (std::size_t i = 0; i < kFrameSize; ++i) {
    loud[i] = dist(rng);
    // The same noise at a tenth of the level keeps the spectrum's shape, so going from quiet to
    // loud raises every band and no rise or flux can come out zero.
    quiet[i] = loud[i] * 0.1f;
  }
  FrameFeatureExtractor extractor(44100);
  const FrameFeatures first = extractor.next(std::span<const float, kFrameSize>(loud.data(), kFrameSize));
  // The loop relies on the rise and flux fields lying side by side from dE0 to high_flux.
  for (std::size_t i = field::dE0; i <= field::high_flux; ++i) EXPECT_EQ(first[i], 0.0f) << "field " << i;
  EXPECT_GT(first[field::rms], 0.2f);
  EXPECT_GT(first[field::air_flatness], 0.5f);  // white noise is flat

  FrameFeatureExtractor rising(44100);
  rising.next(std::span<const float, kFrameSize>(quiet.data(), kFrameSize));
  const FrameFeatures second = rising.next(std::span<const float, kFrameSize>(loud.data(), kFrameSize));
  for (std::size_t i = field::dE0; i <= field::high_flux; ++i) EXPECT_GT(second[i], 0.0f) << "field " << i;
}

TEST(FrameFeatures, ToneAfterSilenceLightsItsOwnBandFields) {
  // A tone that starts after a silent frame: within each group of fields (energies, RMS values,
  // energy rises, RMS rises, flux series) the one of the tone's band is the largest.
  constexpr std::size_t none = field::count;
  // `none` is one past the last field, so it marks a group with nothing to check and must not be
  // used as an index.
  struct Case {
    float hz;
    std::size_t energy, energy_rise, rms, rms_rise, flux;
  };
  using namespace field;
  const Case cases[] = {
      {60, E0, dE0, none, none, low_flux},  {120, E1, dE1, none, none, none},
      {240, E2, dE2, R2, dR2, mid_flux},    {700, E3, none, none, none, none},
      {2000, E4, dE4, R4, dR4, mid_flux},   {5500, E5, dE5, R5, dR5, high_flux},
      {12000, E6, dE6, R6, dR6, high_flux},
  };
  const auto largest = [](const FrameFeatures& f, std::vector<std::size_t> fields) {
    return *std::max_element(fields.begin(), fields.end(), [&](std::size_t a, std::size_t b) { return f[a] < f[b]; });
  };
  const std::vector<float> silence(kFrameSize, 0.0f);
  for (const Case& c : cases) {
    std::vector<float> tone(kFrameSize);
    for (std::size_t i = 0; i < kFrameSize; ++i) tone[i] = 0.5f * std::sin(2 * float(M_PI) * c.hz * i / 44100.0f);
    FrameFeatureExtractor extractor(44100);
    // The silent frame gives the tone something to rise from; as a first frame its rises and
    // fluxes would be zero.
    extractor.next(std::span<const float, kFrameSize>(silence.data(), kFrameSize));
    const FrameFeatures f = extractor.next(std::span<const float, kFrameSize>(tone.data(), kFrameSize));
    EXPECT_EQ(largest(f, {E0, E1, E2, E3, E4, E5, E6}), c.energy) << c.hz << " Hz";
    if (c.energy_rise != none) {
      EXPECT_EQ(largest(f, {dE0, dE1, dE2, dE4, dE5, dE6}), c.energy_rise) << c.hz << " Hz";
    }
    if (c.rms != none) {
      EXPECT_EQ(largest(f, {R2, R4, R5, R6}), c.rms) << c.hz << " Hz";
    }
    if (c.rms_rise != none) {
      EXPECT_EQ(largest(f, {dR2, dR4, dR5, dR6}), c.rms_rise) << c.hz << " Hz";
    }
    if (c.flux != none) {
      EXPECT_EQ(largest(f, {low_flux, mid_flux, high_flux}), c.flux) << c.hz << " Hz";
    }
    // The tolerance covers tones that don't fill whole cycles: 60 Hz fits about 1.4 cycles into
    // 1024 samples.
    EXPECT_NEAR(f[rms], 0.5f / std::sqrt(2.0f), 0.02f) << c.hz;
    // Five percent of 2000 Hz is 100 Hz, over four bins; at 60 Hz it would be 3 Hz, a fraction of
    // one bin.
    if (c.hz >= 2000) {
      EXPECT_NEAR(f[centroid_hz], c.hz, 0.05f * c.hz) << c.hz;
    }
  }
}

// At 6.5 bins (140 Hz) the tone lies midway between bins 6 and 7. The strict bounds fail if the
// peak is simply reported at a bin's own frequency.
TEST(BandPeak, RefinesAToneBetweenTwoBins) {
  const float bin_hz = 44100.0f / 2048.0f;
  std::vector<float> frame(kFrameSize);
  for (std::size_t i = 0; i < kFrameSize; ++i) frame[i] = 0.5f * std::sin(2 * float(M_PI) * 6.5f * bin_hz * i / 44100.0f);
  const auto m = spectrum_of(frame);
  const auto [hz, peakiness] = band_peak(std::span<const float, kBinCount>(m.data(), kBinCount), 2, 15, bin_hz);
  EXPECT_GT(hz, 6.0f * bin_hz);
  EXPECT_LT(hz, 7.0f * bin_hz);
  EXPECT_GT(peakiness, 2.0f);
}

// Ranges include both ends, so 5..4 is empty. An empty peak search reports its low bin, 5 * 2 Hz =
// 10 Hz, with peakiness 0.
TEST(BandMeasures, EmptyAndSilentRanges) {
  std::vector<float> m(kBinCount, 0.0f);
  const auto mags = std::span<const float, kBinCount>(m.data(), kBinCount);
  EXPECT_EQ(band_energy(mags, 5, 4), 0.0f);
  EXPECT_EQ(band_flatness(mags, 5, 10), 0.0f);
  EXPECT_EQ(spectral_centroid(mags, 21.5f), 0.0f);
  EXPECT_EQ(band_peak(mags, 5, 4, 2.0f), (std::pair<float, float>{10.0f, 0.0f}));
  // `mags` views `m`, so the checks below see this change. Bins 7..10 are four, giving sqrt(1 / 4)
  // = 0.5, and the centroid is the lone bin's 8 * 2 Hz = 16.
  m[8] = 1.0f;
  EXPECT_FLOAT_EQ(band_rms(mags, 7, 10), 0.5f);
  EXPECT_FLOAT_EQ(spectral_centroid(mags, 2.0f), 16.0f);
  std::vector<float> flat(kBinCount, 0.25f);
  EXPECT_FLOAT_EQ(band_flatness(std::span<const float, kBinCount>(flat.data(), kBinCount), 3, 40), 1.0f);
}

TEST(BandMeasures, RangeOutsideTheSpectrumStopsTheAnalysis) {
  std::vector<float> m(kBinCount, 0.5f);
  const auto mags = std::span<const float, kBinCount>(m.data(), kBinCount);
  struct Case {
    std::uint32_t lo, hi;
  };
  // One bin past the top, an end too large for a signed 32-bit integer, and an end two below its
  // start; only one below counts as empty.
  const Case cases[] = {{0, 1025}, {1000, 4000000000u}, {12, 10}};
  for (const Case& c : cases) {
    EXPECT_DEATH(band_flatness(mags, c.lo, c.hi), "outside the spectrum") << c.lo << ".." << c.hi;
    EXPECT_DEATH(band_peak(mags, c.lo, c.hi, 21.5f), "outside the spectrum") << c.lo << ".." << c.hi;
    EXPECT_DEATH(band_log_flux(mags, mags, c.lo, c.hi, 12.0f), "outside the spectrum") << c.lo << ".." << c.hi;
  }
  EXPECT_EQ(band_energy(mags, 1024, 1024), 0.5f);  // the top bin alone is a valid range
  EXPECT_EQ(band_rms(mags, 11, 10), 0.0f);         // so is an empty one just below lo
}

}  // namespace
