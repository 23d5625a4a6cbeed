/*
 * Picks peaks from a curve with one value per 256 samples, then finds where in the audio each
 * one's stroke begins. The picker works on the curve alone and yields frame indices with a value
 * and a strength. The timing functions take such a frame, search the samples from it for the start
 * of the rise, and turn that sample into milliseconds after an origin. No state is kept between
 * calls.
 */
#include "onset_core/band_onsets.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base_core/numeric.hpp"
#include "float_order.hpp"
#include "percussion/cancel_poll.hpp"

namespace onset_core {

std::vector<BandOnset> pick_band_onsets(std::span<const float> x, std::uint32_t sample_rate, std::uint64_t gap_ms,
                                        float s, float factor, float delta, std::uint64_t retrigger_ms,
                                        float retrigger_ratio, const base_core::CancelToken* cancel) {
  std::vector<BandOnset> out;
  const std::size_t n = x.size();
  if (n == 0) return out;
  float peak = -INFINITY;
  for (float v : x) peak = std::fmax(peak, v);
  // Written as a negation so that a curve of nothing but NaN, which leaves the peak at -INFINITY,
  // also returns empty.
  if (!(peak >= 0.015f)) return out;
  const double gap_frames = std::round(static_cast<double>(sample_rate) * (static_cast<double>(gap_ms) / 1000.0) / 256.0);
  // At 44100 Hz a 50 ms gap is 8.6 frames, rounded to 9.
  const std::uint64_t min_gap = std::max<std::uint64_t>(base_core::saturating_cast<std::uint64_t>(gap_frames), 2);
  const std::uint64_t retrigger = base_core::round_saturating<std::uint64_t>(
      static_cast<double>(sample_rate) * (static_cast<double>(retrigger_ms) / 1000.0) / 256.0);
  // Scales with the loudest frame of the whole curve, so one very loud hit raises the bar for all
  // the others; a larger s lowers it.
  const float h = std::fmax(delta * (1.35f - 0.65f * s) * peak, 0.014f);
  const float l = 0.55f * h;
  std::array<float, 29> window{};
  bool have_last = false;
  std::uint64_t last_frame = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // Cancelling keeps the onsets found so far.
    if (cancelled_at(cancel, i - 1)) break;
    const float v = x[i];
    // Strict on the left only, so a flat top counts once, at its first frame.
    if (!(x[i - 1] < v && x[i + 1] <= v)) continue;
    if (i >= 2 && !(x[i - 2] <= v)) continue;
    if (i + 2 < n && !(x[i + 2] <= v)) continue;
    const std::size_t lo = i >= 14 ? i - 14 : 0;
    const std::size_t hi = std::min(i + 14, n - 1);
    const std::size_t count = hi - lo + 1;
    float sum = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
      window[k] = x[lo + k];
      sum += window[k];
    }
    // Reorders the window, which is why it holds a copy of the curve.
    std::nth_element(window.begin(), window.begin() + count / 2, window.begin() + count, total_less);
    const float median = window[count / 2];
    const float mean = sum / static_cast<float>(count);
    const float threshold =
        std::fmax(factor * (2.55f - 1.15f * s) * std::fmax(median, 0.65f * mean) + l, h);
    if (v < threshold) continue;
    const float strength = std::clamp(v / threshold / 2.6f, 0.28f, 0.98f);
    // Within the gap the higher peak wins and restarts the gap from its own frame; a lower one
    // changes nothing.
    if (have_last && i - last_frame < min_gap) {
      if (v > out.back().value) {
        out.back() = BandOnset{i, v, strength};
        last_frame = i;
      }
      continue;
    }
    // Past the gap but still close, a peak must reach a share of the last onset's value, or it
    // passes for its decay.
    if (have_last && i - last_frame < retrigger && v < retrigger_ratio * out.back().value) continue;
    out.push_back(BandOnset{i, v, strength});
    last_frame = i;
    have_last = true;
  }
  return out;
}

// A stroke under a ringing cymbal or another piece's tail rises from that level, not from
// silence: taken from silence, the 18 % mark lay in the ring before the stroke, 5 to 12 ms early
// (hits after a crash, soft hats after a snare), and bent the tempo read from them.
constexpr std::uint64_t kBeforeFrame = 512;
constexpr std::uint64_t kLevelBlock = 32;

std::uint64_t onset_sample(std::span<const float> samples, std::uint64_t frame) {
  const std::uint64_t start = base_core::checked_mul<std::uint64_t>(frame, 256).value_or(UINT64_MAX);
  const std::uint64_t end = std::min<std::uint64_t>(samples.size(), base_core::saturating_add<std::uint64_t>(start, 1024));
  if (start >= end) return start;
  float peak = 0.0f;
  std::uint64_t peak_at = start;
  for (std::uint64_t k = start; k < end; ++k) {
    if (std::fabs(samples[k]) > peak) {
      peak = std::fabs(samples[k]);
      peak_at = k;
    }
  }
  if (!(peak > 1e-6f)) return start;
  // The quietest 32 samples before the peak: the level the stroke rose from.
  float floor = peak;
  for (std::uint64_t b = base_core::saturating_sub(start, kBeforeFrame); b + kLevelBlock <= peak_at; b += kLevelBlock) {
    float block = 0.0f;
    for (std::uint64_t k = b; k < b + kLevelBlock; ++k) block = std::fmax(block, std::fabs(samples[k]));
    floor = std::fmin(floor, block);
  }
  // No quieter block came before the peak, so the rise is measured from silence.
  if (floor >= peak) floor = 0.0f;
  // With a peak of 0.5 over a ring of 0.1 the mark is 0.172; from silence it would be 0.09, under
  // the ring itself.
  const float mark = floor + 0.18f * (peak - floor);
  for (std::uint64_t k = start; k < end; ++k) {
    if (std::fabs(samples[k]) >= mark) return k;
  }
  return start;
}

std::uint64_t onset_time_ms(std::span<const float> samples, std::uint64_t frame, std::uint32_t sample_rate,
                            std::uint64_t origin) {
  const std::uint64_t sample = onset_sample(samples, frame);
  const double rate = sample_rate == 0 ? 1.0 : static_cast<double>(sample_rate);
  // An onset before the origin reads as 0 ms.
  const std::uint64_t from_origin = base_core::saturating_sub(sample, origin);
  return base_core::round_saturating<std::uint64_t>(static_cast<double>(from_origin) / rate * 1000.0);
}

}  // namespace onset_core
