#include <algorithm>
#include <cmath>
#include <optional>

#include "onset_core/classify.hpp"

namespace onset_core {

namespace {
constexpr float kTiny = 0x1p-23f;
// A ride still rings 120-240 ms after the stroke (0.3-0.6 of its attack alone); many closed
// hats ring to 0.2-0.3 at 60-145 ms but have died by then. A kick's click raises the attack
// the tail is measured against, so a ride on a kick needs less.
constexpr float kRideMinLateSustain = 0.12f;
constexpr float kRideMinLateSustainWithKick = 0.09f;
constexpr float kOpenHatMinSustain = 0.3f;
// A ride's ring is steady, a hat's falls away: hats ringing on (or over another cymbal's ring)
// reach a ride's late sustain, but their high band 70-100 ms on is 1.0-2.0 times (median 1.4) its
// level at 130-160 ms, a ride's 1.0-1.3 (median 1.16).
constexpr float kRideMaxRingFall = 1.4f;
float high_level(const FrameFeatures& r) { return r[field::E5] + r[field::E6]; }
std::size_t frames_after(double ms, std::uint32_t rate, std::size_t at_least) {
  const double rate1 = std::max<double>(rate, 1.0);
  const double frames = std::round(ms / 1000.0 * rate1 / 256.0);
  return std::max(static_cast<std::size_t>(frames), at_least);
}
}  // namespace

// ringing: a level already there before the onset, taken off the attack and the tail; an onset
// that lifts the band by no more than 1e-6 over it has no ring of its own.
float band_sustain(Records records, std::size_t w, double from_ms, double to_ms, std::uint32_t rate,
                   float (*level)(const FrameFeatures&), std::optional<float> ringing = std::nullopt) {
  const std::size_t n = records.size();
  const float under = ringing.value_or(0.0f);
  float attack = ringing ? 0.0f : kTiny;
  for (std::size_t k = w; k <= std::min(w + 2, n - 1); ++k) attack = std::fmax(attack, level(records[k]) - under);
  if (ringing && !(attack > 1e-6f)) return 0.0f;
  const std::size_t start = w + frames_after(from_ms, rate, 6);
  const std::size_t end = std::min(w + frames_after(to_ms, rate, 12), n - 1);
  if (start >= end) return 0.0f;
  float sum = 0.0f;
  std::size_t count = 0;
  for (std::size_t k = start; k <= end; ++k) {
    // A sharp rise is a new attack, not the tail of this one.
    if (k > start && level(records[k]) > 1.45f * level(records[k - 1])) break;
    sum += ringing ? std::fmax(level(records[k]) - under, 0.0f) : level(records[k]);
    ++count;
  }
  if (count == 0) return 0.0f;
  return std::clamp(sum / static_cast<float>(count) / attack, 0.0f, 2.0f);
}

float high_band_sustain(Records records, std::size_t w, double from_ms, double to_ms, std::uint32_t rate) {
  return band_sustain(records, w, from_ms, to_ms, rate, high_level);
}

float added_high_sustain(Records records, std::size_t w, double from_ms, double to_ms, std::uint32_t rate) {
  return band_sustain(records, w, from_ms, to_ms, rate, high_level, high_level(records[w >= 3 ? w - 3 : 0]));
}

float body_sustain(Records records, std::size_t w, std::uint32_t rate) {
  return band_sustain(records, w, 60, 145, rate, [](const FrameFeatures& r) { return r[field::E1] + r[field::E2]; });
}

DrumKitPiece classify_cymbal(Records records, std::size_t w, const FrameFeatures& p, float high_p90, bool with_kick,
                             std::uint32_t rate) {
  const float s1 = high_band_sustain(records, w, 60, 145, rate);
  const float s2 = high_band_sustain(records, w, 120, 240, rate);
  if (p[field::dE5] + p[field::dE6] >= 0.85f * std::fmax(high_p90, 0.015f) && s2 >= 0.34f &&
      p[field::dR4] >= 0.42f * p[field::dR6]) {
    return DrumKitPiece::Crash;
  }
  const float ratio = p[field::R5] / std::fmax(p[field::R6], kTiny);
  if (with_kick && s2 >= 0.42f && ratio >= 0.65f) return DrumKitPiece::Crash;
  const float ride_sustain = with_kick ? kRideMinLateSustainWithKick : kRideMinLateSustain;
  if (s2 >= ride_sustain && (ratio >= 0.72f || p[field::air_flatness] < 0.62f) &&
      high_band_sustain(records, w, 70, 100, rate) <= kRideMaxRingFall * high_band_sustain(records, w, 130, 160, rate)) {
    return DrumKitPiece::Ride;
  }
  if (s1 >= kOpenHatMinSustain) return DrumKitPiece::OpenHat;
  if (s1 < 0.08f && p[field::centroid_hz] < 5800.0f && p[field::R6] < 0.85f * p[field::R4]) {
    return DrumKitPiece::PedalHat;
  }
  return DrumKitPiece::ClosedHat;
}

}  // namespace onset_core
