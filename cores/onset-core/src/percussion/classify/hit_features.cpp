#include <algorithm>
#include <cmath>
#include <vector>

#include "onset_core/hit_model.hpp"
#include "percussion/cancel_poll.hpp"

namespace onset_core {

namespace {

// Levels enter as logarithms: recorded kits differ by tens of dB between pieces, layers and rooms,
// and trees split a logarithm as well at any level.
float ln_level(float v) { return std::log(std::fmax(v, 0.0f) + 1e-5f); }

std::size_t frames_for(double ms, std::uint32_t rate) {
  return static_cast<std::size_t>(std::round(ms / 1000.0 * std::max<double>(rate, 1.0) / 256.0));
}

// Mean of each band energy over frames from_ms..to_ms after the onset (the last frame past the end).
std::array<float, 7> mean_energies(Records records, std::size_t w, double from_ms, double to_ms,
                                   std::uint32_t rate) {
  const std::size_t n = records.size();
  const std::size_t a = std::min(w + frames_for(from_ms, rate), n - 1);
  const std::size_t b = std::max(a, std::min(w + frames_for(to_ms, rate), n - 1));
  std::array<float, 7> mean{};
  for (std::size_t k = a; k <= b; ++k) {
    for (std::size_t e = 0; e < 7; ++e) mean[e] += records[k][field::E0 + e];
  }
  for (float& v : mean) v /= static_cast<float>(b - a + 1);
  return mean;
}

float window_max(Records records, std::size_t w, std::size_t f) {
  const std::size_t n = records.size();
  float best = 0.0f;
  for (std::size_t k = w == 0 ? 0 : w - 1; k <= std::min(w + 3, n - 1); ++k) best = std::fmax(best, records[k][f]);
  return best;
}

float percentile(std::vector<float> values, std::size_t per_cent) {
  if (values.empty()) return 0.0f;
  const std::size_t at = std::min(values.size() - 1, values.size() * per_cent / 100);
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// Feature positions (see fill_hit_features).
constexpr std::size_t kPeakLevels = 0, kRises = 7, kRmsRises = 13, kBefore = 17, kEarlyTail = 24, kLateTail = 31;
constexpr std::size_t kShape = 38, kStrengths = 48, kFlux = 51, kSpacing = 54, kRisesVsRecording = 56;
constexpr std::size_t kLevelsVsRecording = 66, kRiseShares = 73, kPeakRms = 79, kPitchVsKicks = 80;
constexpr std::size_t kTailsVsRecording = 81, kRingsVsRecording = 95;
static_assert(kRingsVsRecording + 4 == kHitFeatureCount);

HitFeatures own_features(Records records, std::size_t w, const HitContext& ctx, std::uint32_t rate) {
  HitFeatures x{};
  const FrameFeatures p = build_peak_window(records, w);
  for (std::size_t e = 0; e < 7; ++e) x[kPeakLevels + e] = ln_level(p[field::E0 + e]);
  float rise_total = 0.0f;
  for (std::size_t k = 0; k < 6; ++k) {
    x[kRises + k] = ln_level(p[field::dE0 + k]);
    rise_total += p[field::dE0 + k];
  }
  for (std::size_t k = 0; k < 4; ++k) x[kRmsRises + k] = ln_level(p[field::dR2 + k]);
  // What was already ringing: the record 17 ms before the onset.
  const FrameFeatures& before = records[w >= 3 ? w - 3 : 0];
  for (std::size_t e = 0; e < 7; ++e) x[kBefore + e] = ln_level(before[field::E0 + e]);
  const auto early = mean_energies(records, w, 38, 95, rate);
  const auto late = mean_energies(records, w, 120, 240, rate);
  for (std::size_t e = 0; e < 7; ++e) {
    x[kEarlyTail + e] = ln_level(early[e]);
    x[kLateTail + e] = ln_level(late[e]);
  }
  x[kShape + 0] = added_high_sustain(records, w, 60, 145, rate);
  x[kShape + 1] = added_high_sustain(records, w, 120, 240, rate);
  x[kShape + 2] = body_sustain(records, w, rate);
  x[kShape + 3] = std::log((high_band_sustain(records, w, 70, 100, rate) + 1e-3f) /
                           (high_band_sustain(records, w, 130, 160, rate) + 1e-3f));
  x[kShape + 4] = p[field::snap_flatness];
  x[kShape + 5] = p[field::air_flatness];
  x[kShape + 6] = std::log(p[field::centroid_hz] + 1.0f);
  x[kShape + 7] = p[field::low_peak_hz];
  x[kShape + 8] = tail_pitch_hz(records, w, rate);
  x[kShape + 9] = p[field::low_peakiness];
  x[kStrengths + 0] = ctx.low_found ? ctx.low_strength : 0.0f;
  x[kStrengths + 1] = ctx.mid_found ? ctx.mid_strength : 0.0f;
  x[kStrengths + 2] = ctx.high_found ? ctx.high_strength : 0.0f;
  for (std::size_t k = 0; k < 3; ++k) x[kFlux + k] = ln_level(window_max(records, w, field::low_flux + k));
  for (std::size_t k = 0; k < 6; ++k) x[kRiseShares + k] = p[field::dE0 + k] / std::fmax(rise_total, 1e-6f);
  x[kPeakRms] = ln_level(p[field::rms]);
  return x;
}

}  // namespace

// The recording-relative features compare an onset's rises, tails and rings with the recording's
// median onset and its peak levels with the recording's loud onsets (90th percentile): what a hat
// or a kick is in one kit's mix says more than any absolute level.
void fill_hit_features(Records records, std::span<OnsetCandidate> candidates, std::uint32_t rate,
                       const base_core::CancelToken* cancel) {
  const double ms_per_frame = 256.0 * 1000.0 / std::max<double>(rate, 1.0);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (cancelled_at(cancel, i, 64)) return;
    OnsetCandidate& c = candidates[i];
    c.features = own_features(records, c.frame, c.context, rate);
    const double before = i > 0 ? static_cast<double>(c.frame - candidates[i - 1].frame) * ms_per_frame : 2000.0;
    const double after =
        i + 1 < candidates.size() ? static_cast<double>(candidates[i + 1].frame - c.frame) * ms_per_frame : 2000.0;
    c.features[kSpacing + 0] = static_cast<float>(std::min(before, 2000.0));
    c.features[kSpacing + 1] = static_cast<float>(std::min(after, 2000.0));
  }
  std::vector<float> column(candidates.size());
  const auto relative = [&](std::size_t from, std::size_t to, std::size_t count, std::size_t per_cent) {
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t i = 0; i < candidates.size(); ++i) column[i] = candidates[i].features[from + k];
      const float typical = percentile(column, per_cent);
      for (OnsetCandidate& c : candidates) c.features[to + k] = c.features[from + k] - typical;
    }
  };
  relative(kRises, kRisesVsRecording, 10, 50);
  relative(kPeakLevels, kLevelsVsRecording, 7, 90);
  // A room lengthens every tail and a kit's cymbals ring longer or shorter than another's: a tail
  // or ring says most beside the recording's typical one.
  relative(kEarlyTail, kTailsVsRecording, 14, 50);
  relative(kShape, kRingsVsRecording, 4, 50);
  // Kicks and floor toms of different kits share pitches; within one kit the toms ring above its
  // kick. The low tenth of the pitches of the onsets that rise mostly below 156 Hz stands for the kick
  // (a fill or a sound check may hold more tom strokes than kicks).
  std::vector<float> low_pitches;
  for (const OnsetCandidate& c : candidates) {
    const float low_share = c.features[kRiseShares + 0] + c.features[kRiseShares + 1];
    if (low_share >= 0.3f) low_pitches.push_back(c.features[kShape + 8]);
  }
  const float kick_pitch = percentile(low_pitches, 10);
  for (OnsetCandidate& c : candidates) {
    c.features[kPitchVsKicks] =
        low_pitches.empty() ? 0.0f : std::log((c.features[kShape + 8] + 1.0f) / (kick_pitch + 1.0f));
  }
  // The fitting saw no NaN; a broken record must not steer the trees.
  for (OnsetCandidate& c : candidates) {
    for (float& v : c.features) v = std::isfinite(v) ? v : 0.0f;
  }
}

}  // namespace onset_core
