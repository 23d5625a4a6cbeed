/*
 * Derives how a classified hit was played and how long it sounds, both from the frame records at
 * and after its onset. The duration follows the band energies that suit the piece until they fall
 * to a small share of their onset value, within a ceiling set per piece.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "onset_core/classify.hpp"

namespace onset_core {

namespace {

// The ceiling bounds the search for the decay; low_measure wins if both flags are set.
struct DurationRule {
  double ceiling_ms;
  bool low_measure;  // E0 + E1 when true
  bool snare_measure;  // E2 + E4 when true, else E5 + E6
};

DurationRule duration_rule(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::Kick: return {210, true, false};
    case DrumKitPiece::Snare: return {110, false, true};
    case DrumKitPiece::ClosedHat: return {110, false, false};
    case DrumKitPiece::OpenHat: return {340, false, false};
    case DrumKitPiece::PedalHat: return {110, false, false};
    case DrumKitPiece::Ride: return {650, false, false};
    case DrumKitPiece::Crash: return {650, false, false};
    case DrumKitPiece::LowTom: return {210, true, false};
    case DrumKitPiece::MidTom: return {210, false, true};
    case DrumKitPiece::HighTom: return {210, false, true};
  }
  return {110, false, true};
}

float decay_measure(const DurationRule& rule, const FrameFeatures& r) {
  if (rule.low_measure) return r[field::E0] + r[field::E1];
  if (rule.snare_measure) return r[field::E2] + r[field::E4];
  return r[field::E5] + r[field::E6];
}

}  // namespace

// A ride counts as a bell only when its air band is tonal and its high band also fades early.
// Snares turn ghost up to velocity 48.
DrumArticulation detected_articulation(DrumKitPiece piece, std::uint8_t velocity, Records records, std::size_t w,
                                       std::uint32_t rate) {
  if (piece == DrumKitPiece::Ride && records[w][field::air_flatness] < 0.42f &&
      high_band_sustain(records, w, 60, 145, rate) < 0.55f) {
    return DrumArticulation::Bell;
  }
  if (piece == DrumKitPiece::Snare && velocity < 49) return DrumArticulation::Ghost;
  // Accents are relative to the hits around: mark_accents decides them once all hits are known.
  return DrumArticulation::Normal;
}

std::uint64_t estimate_hit_duration(DrumKitPiece piece, Records records, std::size_t w, std::uint32_t rate) {
  const DurationRule rule = duration_rule(piece);
  const std::size_t n = records.size();
  const double rate1 = std::max<double>(rate, 1.0);
  // Frames advance by 256 samples: 110 ms at 48000 Hz is 20.6, so 21 frames.
  const std::size_t max_frames =
      std::max<std::size_t>(base_core::round_saturating<std::size_t>(rate1 * rule.ceiling_ms / 1000.0 / 256.0), 2);
  // The floor keeps the threshold above zero, so an onset without energy in these bands still
  // finds silent frames decayed.
  const float threshold = std::fmax(decay_measure(rule, records[w]), 0x1p-23f) * 0.16f;
  const std::size_t end = std::min(w + max_frames, n);
  std::size_t decay = w + 1;
  if (w + 1 < end) {
    // Stands when no frame falls below the threshold: the hit then lasts to the last frame
    // searched.
    decay = end - 1;
    for (std::size_t k = w + 1; k < end; ++k) {
      if (decay_measure(rule, records[k]) < threshold) {
        decay = k;
        break;
      }
    }
  }
  const std::size_t frames = std::max<std::size_t>(decay - w, 1);
  // Without a rate frames cannot become milliseconds, so the upper limit is returned before the
  // division.
  if (rate == 0) return 2000;
  const double ms = std::round(static_cast<double>(frames) * 256.0 / rate * 1000.0);
  // A single frame at 48000 Hz is about 5 ms and is raised to 28.
  return std::clamp<std::uint64_t>(base_core::saturating_cast<std::uint64_t>(ms), 28, 2000);
}

}  // namespace onset_core
