#include "onset_core/hit_velocity.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base_core/numeric.hpp"

namespace onset_core {

using score_core::DrumKitPiece;

namespace {

// The loudest of these frames around the onset: the attack lands anywhere in the first frames, so
// a single frame reads the same stroke louder or softer with where the hop fell; and a hit played
// up to 20 ms after another it is merged with peaks later still.
constexpr std::size_t kFramesBefore = 1;
constexpr std::size_t kFramesAfter = 6;
// A metal's air band is read in windows starting up to this many hops after the onset frame
// (the attack within it), and up to the far end of a merge (band onsets six frames apart are one
// onset) when no other onset comes first.
constexpr std::size_t kWindowsAfter = 3;
constexpr std::size_t kMergeReachFrames = 6 + kWindowsAfter;

// Cymbals and hats are measured from 10 kHz up: below it a snare's wires or a kick's click sound
// with them and would make a hat over a backbeat read as an accent.
constexpr float kAirFromHz = 10000.0f;
constexpr float kAirToHz = 16500.0f;
// A snare's wires still sound from 10 to 13 kHz (in some kits a fifth of a closed hat's energy
// there), and in the General MIDI banks' bright snares up to 14 kHz, but hardly above: a hat
// struck with a snare is read from here up as well. From 13 kHz such a hat read four steps over
// the same hat struck with a kick, enough to accent a beat's hat among the sixteenths.
constexpr float kTopAirFromHz = 14500.0f;

float body_level(DrumKitPiece piece, const FrameFeatures& r) {
  switch (piece) {
    case DrumKitPiece::Kick: return r[field::E0] + 0.5f * r[field::E1];
    case DrumKitPiece::Snare: return r[field::E2] + r[field::E4];
    case DrumKitPiece::LowTom:
    case DrumKitPiece::MidTom:
    case DrumKitPiece::HighTom: return r[field::E1] + r[field::E2];
    default: return r[field::E5] + r[field::E6];
  }
}

// Velocity = scale x sqrt(level / the buffer's loudest frame rms): a General MIDI kit's sample
// amplitude grows with the square of the velocity. bench/chart/fit_velocity.py renders each piece
// through FluidR3 and TimGM6mb at velocities 40..127, alone and with a kick, over a backbeat that
// sets the gain, and prints the scale that reads each soundfont as played: the two differ by up to
// a tenth for the drums and by half or more for the ride and crash; each scale here lies between
// them or, for the kick, crash and toms, below both.
float velocity_scale(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::Kick: return 112.0f;
    case DrumKitPiece::Snare: return 107.0f;
    case DrumKitPiece::ClosedHat:
    case DrumKitPiece::PedalHat: return 360.0f;
    case DrumKitPiece::OpenHat: return 450.0f;
    case DrumKitPiece::Ride: return 330.0f;
    case DrumKitPiece::Crash: return 450.0f;
    case DrumKitPiece::LowTom:
    case DrumKitPiece::MidTom:
    case DrumKitPiece::HighTom: return 100.0f;
  }
  return 100.0f;
}

bool is_metal(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::ClosedHat:
    case DrumKitPiece::OpenHat:
    case DrumKitPiece::PedalHat:
    case DrumKitPiece::Ride:
    case DrumKitPiece::Crash: return true;
    default: return false;
  }
}

}  // namespace

struct HitLoudness::State {
  std::span<const float> mono;
  std::span<const FrameFeatures> records;
  std::uint32_t rate = 0;
  SpectrumTables tables = build_spectrum_tables();
  BandRange air{};
  BandRange top_air{};
  bool has_air = false;
  bool has_top_air = false;
  float reference = 0x1p-23f;
};

HitLoudness::HitLoudness(std::span<const float> mono, std::span<const FrameFeatures> records, std::uint32_t sample_rate)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.mono = mono;
  s.records = records;
  s.rate = sample_rate;
  const float bin_hz = static_cast<float>(sample_rate) * 0x1p-11f;
  const float top = std::fmin(kAirToHz, 0.95f * static_cast<float>(sample_rate) / 2.0f);
  if (bin_hz > 0.0f && top > kAirFromHz + 4.0f * bin_hz) {
    s.air = BandRange{base_core::saturating_cast<std::uint32_t>(std::round(kAirFromHz / bin_hz)),
                      std::min(base_core::saturating_cast<std::uint32_t>(std::round(top / bin_hz)), 1024u)};
    s.has_air = true;
    if (top > kTopAirFromHz + 4.0f * bin_hz) {
      s.top_air = BandRange{base_core::saturating_cast<std::uint32_t>(std::round(kTopAirFromHz / bin_hz)), s.air.hi};
      s.has_top_air = true;
    }
  }
  for (const FrameFeatures& r : records) s.reference = std::fmax(s.reference, r[field::rms]);
}

HitLoudness::~HitLoudness() = default;

HitLevels HitLoudness::measure(DrumKitPiece piece, std::size_t w, std::size_t next_onset) const {
  const State& s = *state_;
  float level = 0.0f;
  float top = 0.0f;
  if (is_metal(piece) && s.has_air && s.mono.size() >= kFrameSize) {
    // The attack lies somewhere in onset frame w, or up to two hops before it when the onset was
    // merged with a later hit's, or (a hat 20 ms behind the snare it was merged with) up to the
    // merge span after it; windows a hop apart across that span each see part of the ring, and
    // the loudest holds its peak. They stop a hop short of the next onset, whose attack is not
    // this hit's.
    std::array<float, kFftSize> re{};
    std::array<float, kFftSize> im{};
    std::array<float, kBinCount> m{};
    const std::uint64_t last_start = s.mono.size() - kFrameSize;
    const std::size_t last_frame = std::max(w + kWindowsAfter, std::min(w + kMergeReachFrames, next_onset - 1));
    const std::uint64_t frame_start = base_core::checked_mul<std::uint64_t>(w, kHopSize).value_or(last_start);
    const std::uint64_t final_start = base_core::checked_mul<std::uint64_t>(last_frame, kHopSize).value_or(last_start);
    const std::uint64_t first = base_core::saturating_sub<std::uint64_t>(frame_start, 2 * kHopSize);
    // Windows past the buffer's end are read as its last window, once: clamping the loop's own
    // counter would set it back on every pass and never reach final_start.
    const std::uint64_t stop = std::min(final_start, last_start);
    for (std::uint64_t step = first; step <= final_start; step += kHopSize) {
      const std::uint64_t start = std::min(step, last_start);
      compute_drum_spectrum(s.tables, std::span<const float, kFrameSize>(s.mono.data() + start, kFrameSize), re, im, m);
      // The top band is read in the window that holds the peak, so both readings see one moment.
      const float air = band_energy(Magnitudes(m), s.air.lo, s.air.hi);
      if (air > level) {
        level = air;
        if (s.has_top_air) top = band_energy(Magnitudes(m), s.top_air.lo, s.top_air.hi);
      }
      if (start >= stop) break;
    }
  } else {
    const std::size_t first = base_core::saturating_sub(w, kFramesBefore);
    const std::size_t last = std::min(w + kFramesAfter, s.records.size() - 1);
    for (std::size_t k = first; k <= last; ++k) level = std::fmax(level, body_level(piece, s.records[k]));
  }
  const float scale = velocity_scale(piece);
  HitLevels out{scale * std::sqrt(level / s.reference)};
  if (s.has_top_air && is_metal(piece)) out.top = scale * std::sqrt(top / s.reference);
  return out;
}

namespace {
constexpr std::size_t kMinLoneMetals = 4;
}  // namespace

bool sounds_in_metals_band(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::Snare:
    case DrumKitPiece::LowTom:
    case DrumKitPiece::MidTom:
    case DrumKitPiece::HighTom: return true;
    default: return false;
  }
}

void read_metals_past_snares(std::span<PieceLevel> levels, std::span<const StruckLevels> readings) {
  for (const DrumKitPiece piece : {DrumKitPiece::ClosedHat, DrumKitPiece::OpenHat, DrumKitPiece::PedalHat,
                                   DrumKitPiece::Ride, DrumKitPiece::Crash}) {
    std::vector<float> ratios;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const HitLevels& r = readings[i].levels;
      if (levels[i].piece == piece && !readings[i].with_drum && r.top > 0.0f && std::isfinite(r.level)) {
        ratios.push_back(r.level / r.top);
      }
    }
    if (ratios.size() < kMinLoneMetals) continue;
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    const float ratio = *middle;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      if (levels[i].piece == piece && readings[i].with_drum && readings[i].levels.top > 0.0f) {
        levels[i].level = std::fmin(levels[i].level, ratio * readings[i].levels.top);
      }
    }
  }
}

namespace {
// The loud end of a buffer's kicks and snares (their 90th percentile) reads as this velocity. The
// gain stays within limits so that a quietly played take still reads quiet.
constexpr float kForte = 110.0f;
constexpr float kMinGain = 0.5f;
constexpr float kMaxGain = 1.6f;
constexpr std::size_t kMinBodyHits = 4;
}  // namespace

float velocity_gain(std::span<const PieceLevel> levels) {
  std::vector<float> body;
  for (const PieceLevel& l : levels) {
    if ((l.piece == DrumKitPiece::Kick || l.piece == DrumKitPiece::Snare) && std::isfinite(l.level)) body.push_back(l.level);
  }
  if (body.size() < kMinBodyHits) return 1.0f;
  const std::size_t top = std::min(body.size() - 1, 9 * body.size() / 10);
  std::nth_element(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(top), body.end());
  if (!(body[top] > 0.0f)) return 1.0f;
  return std::clamp(kForte / body[top], kMinGain, kMaxGain);
}

std::uint8_t velocity_of(float level) {
  if (!std::isfinite(level)) return 1;
  return static_cast<std::uint8_t>(std::clamp(base_core::round_saturating<int>(level), 1, 127));
}

}  // namespace onset_core
