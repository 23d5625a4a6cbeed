/*
 * Reduces audio to points holding the lowest, highest and RMS value of a run of samples, then to a
 * ladder of coarser copies. compute_waveform_points mixes to mono and makes the finest points;
 * build_waveform_levels calls merge_waveform_points on each level to get the next, every level
 * being a full copy of its points.
 */
#include "tolvane_engine/audio/waveform.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"

namespace tolvane_engine {

std::vector<WaveformPoint> compute_waveform_points(const pcm_core::AudioBuffer& buffer, std::uint64_t target) {
  const pcm_core::AudioBuffer mono = buffer.to_mono();
  const std::uint64_t n = mono.samples.size();
  const double rate = static_cast<double>(mono.sample_rate);
  const std::uint64_t per = std::max<std::uint64_t>(target, 1);
  // Rounded up, so the count never exceeds the target: 10 samples for a target of 4 give runs of
  // 3, 3, 3 and 1. The minimum of 1 keeps the loop advancing.
  const std::uint64_t spp = std::max<std::uint64_t>(n / per + (n % per != 0 ? 1 : 0), 1);
  std::vector<WaveformPoint> points;
  points.reserve(static_cast<std::size_t>(n / spp + (n % spp != 0 ? 1 : 0)));
  for (std::uint64_t start = 0; start < n; start += spp) {
    const std::uint64_t end = std::min(start + spp, n);
    WaveformPoint p;
    p.offset_ms = base_core::round_saturating<std::uint64_t>(static_cast<double>(start) / rate * 1000.0);
    // Started at the opposite ends of the range, so that the first sample within -1..1 replaces
    // both.
    float lo = 1.0f;
    float hi = -1.0f;
    float sum_sq = 0.0f;
    for (std::uint64_t i = start; i < end; ++i) {
      const float s = mono.samples[i];
      lo = std::fmin(lo, s);
      hi = std::fmax(hi, s);
      sum_sq += s * s;
    }
    p.min = lo;
    p.max = hi;
    // Divides by the run's real length, since the last run may be shorter.
    p.rms = std::sqrt(sum_sq / static_cast<float>(end - start));
    points.push_back(p);
  }
  return points;
}

std::vector<WaveformPoint> merge_waveform_points(std::span<const WaveformPoint> points, std::size_t run_length) {
  const std::size_t run = std::max<std::size_t>(run_length, 1);
  std::vector<WaveformPoint> merged;
  merged.reserve(points.size() / run + 1);
  for (std::size_t start = 0; start < points.size(); start += run) {
    const std::size_t end = std::min(start + run, points.size());
    WaveformPoint p;
    p.offset_ms = points[start].offset_ms;
    float lo = 1.0f;
    float hi = -1.0f;
    float sum_sq = 0.0f;
    for (std::size_t i = start; i < end; ++i) {
      lo = std::fmin(lo, points[i].min);
      hi = std::fmax(hi, points[i].max);
      // RMS values cannot be averaged directly, so each is squared back to a mean square first:
      // 0.3 and 0.4 merge to about 0.354. Each point weighs the same.
      sum_sq += points[i].rms * points[i].rms;
    }
    p.min = lo;
    p.max = hi;
    p.rms = std::sqrt(sum_sq / static_cast<float>(end - start));
    merged.push_back(p);
  }
  return merged;
}

std::vector<WaveformLevel> build_waveform_levels(std::span<const WaveformPoint> points) {
  std::vector<WaveformLevel> levels;
  if (points.empty()) return levels;
  // The first point sits at 0, so the second one's offset is the spacing in milliseconds, held to
  // at least 1.
  const float spacing =
      points.size() == 1 ? 1.0f : static_cast<float>(std::max<std::uint64_t>(points[1].offset_ms, 1));
  std::vector<WaveformPoint> current(points.begin(), points.end());
  std::uint64_t factor = 1;
  for (;;) {
    levels.push_back(WaveformLevel{static_cast<float>(factor) * spacing, factor, current});
    // Checked after the push, so even a short waveform gets one level; 1024 points give levels of
    // 1024, 512 and 256 with factors 1, 2 and 4.
    if (current.size() <= 256) break;
    current = merge_waveform_points(current, 2);
    factor = base_core::checked_mul<std::uint64_t>(factor, 2).value_or(UINT64_MAX);
  }
  return levels;
}

}  // namespace tolvane_engine
