#include "onset_core/net_patch.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "onset_core/spectrum.hpp"

namespace onset_core {

namespace {

// 30 Hz holds a kick's lowest fundamental, 16 kHz a hat's air; 48 steps of a ninth of an octave
// part a high tom from a mid one.
constexpr double kLowestHz = 30.0;
constexpr double kHighestHz = 16000.0;
// Below -80 dB of the loudest band is a room's noise floor. The 1e-10 under the log keeps it finite
// and is taken relative to the loudest band's power: taken absolute, it sat 45 dB under a lone
// click's loudest band and 75 dB under a -20 dBFS drum render's, so the silence of quiet or
// sparse recordings read 0.2 to 0.4 instead of 0, and a -20 dBFS render differed from its -1 dBFS
// self by up to 0.09.
constexpr float kFloorDb = -80.0f;
constexpr double kPowerFloor = 1e-10;
// As compute_frame_records, about 1.5 s of audio between two reads of the token.
constexpr std::size_t kFramesPerPoll = 256;

// Bins lo..hi of each band (inclusive); a band too narrow for any bin centre takes its nearest bin.
std::array<BandRange, kNetBands> net_band_bins(std::uint32_t rate) {
  std::array<BandRange, kNetBands> bins{};
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(kFftSize);
  const auto edge = [](std::size_t k) {
    return kLowestHz * std::pow(kHighestHz / kLowestHz, static_cast<double>(k) / kNetBands);
  };
  const auto clamp_bin = [](double b) { return static_cast<std::uint32_t>(std::clamp(b, 0.0, double(kBinCount - 1))); };
  for (std::size_t k = 0; k < kNetBands; ++k) {
    const double from = edge(k), to = edge(k + 1);
    if (bin_hz <= 0.0) {
      bins[k] = {0, 0};
      continue;
    }
    // Centres j * bin_hz with from <= centre < to.
    const double lo = std::ceil(from / bin_hz);
    const double hi = std::ceil(to / bin_hz) - 1.0;
    if (hi >= lo && lo <= double(kBinCount - 1)) {
      bins[k] = {clamp_bin(lo), clamp_bin(hi)};
    } else {
      const std::uint32_t nearest = clamp_bin(std::round(std::sqrt(from * to) / bin_hz));
      bins[k] = {nearest, nearest};
    }
  }
  return bins;
}

}  // namespace

NetBands compute_net_bands(std::span<const float> mono, std::uint32_t rate, const base_core::CancelToken* cancel) {
  NetBands out;
  if (mono.size() < kFrameSize) return out;
  const std::size_t n = (mono.size() - kFrameSize) / kHopSize + 1;
  const auto bins = net_band_bins(rate);
  const SpectrumTables tables = build_spectrum_tables();
  std::array<float, kFftSize> re{}, im{};
  std::array<float, kBinCount> m{};
  out.values.resize(n * kNetBands);
  float loudest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    if (cancel && i % kFramesPerPoll == 0 && cancel->is_cancelled()) return {};
    const std::span<const float, kFrameSize> frame(mono.data() + i * kHopSize, kFrameSize);
    compute_drum_spectrum(tables, frame, re, im, m);
    float* row = out.values.data() + i * kNetBands;
    for (std::size_t k = 0; k < kNetBands; ++k) {
      float power = 0.0f;
      for (std::uint32_t j = bins[k].lo; j <= bins[k].hi; ++j) power += m[j] * m[j];
      power /= static_cast<float>(bins[k].hi - bins[k].lo + 1);
      // A non-finite input gives no level rather than poisoning the recording's maximum.
      row[k] = std::isfinite(power) ? power : 0.0f;
      loudest = std::fmax(loudest, row[k]);
    }
  }
  // Relative to the recording's loudest band, so a quiet render reads as a loud one does.
  const double scale = loudest > 0.0f ? 1.0 / loudest : 0.0;
  for (float& v : out.values) {
    const auto db = static_cast<float>(10.0 * std::log10(kPowerFloor + v * scale));
    v = (std::clamp(db, kFloorDb, 0.0f) - kFloorDb) / -kFloorDb;
  }
  out.frames = n;
  return out;
}

void fill_net_patch(const NetBands& bands, std::uint64_t frame, NetPatch& patch) {
  for (std::size_t j = 0; j < kNetFrames; ++j) {
    const std::uint64_t f = frame + j;
    const bool inside = f >= kNetFramesBefore && f - kNetFramesBefore < bands.frames;
    for (std::size_t k = 0; k < kNetBands; ++k) {
      patch[k * kNetFrames + j] = inside ? bands.at(static_cast<std::size_t>(f - kNetFramesBefore), k) : 0.0f;
    }
  }
}

}  // namespace onset_core
