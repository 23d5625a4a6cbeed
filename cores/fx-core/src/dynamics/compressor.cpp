/*
 * Computes gains for a stereo compressor and a peak limiter, one frame at a time. Parameters are
 * clamped and turned into per-frame coefficients up front, so the compressor step only has to
 * measure the louder channel, smooth the gain reduction in decibels and return a linear gain for
 * the caller to apply.
 */
#include <algorithm>
#include <cmath>

#include "fx_core/compressor.hpp"

namespace fx_core {
namespace {

float clamp_or(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

float time_coefficient(float ms, float rate) {
  const double seconds = std::max(static_cast<double>(ms) / 1000.0, 1e-6);
  return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

// Kept local so the per-frame step inlines it.
inline float gain_db(float level_db, float threshold_db, float knee_db, float ratio) {
  const float over = level_db - threshold_db;
  // Ratio 4 gives a slope of -0.75, so 12 dB over the threshold asks for -9 dB.
  const float slope = 1.0f / ratio - 1.0f;
  // Inside the knee a parabola meets both straight parts, at 0 and at slope * knee / 2. With ratio
  // 4, knee 6 and a level right at the threshold, x is 3 and the result is -0.5625 dB.
  if (knee_db > 0.0f && std::fabs(over) < knee_db / 2.0f) {
    const float x = over + knee_db / 2.0f;
    return slope * x * x / (2.0f * knee_db);
  }
  return over > 0.0f ? slope * over : 0.0f;
}

}  // namespace

// Leaves gain_reduction_db alone, so it can run mid-signal; core.sample_rate must be set first
// because both time coefficients derive from it.
void compressor_params(CompressorCore& core, const CompressorSettings& s) noexcept {
  CompressorSettings& p = core.params;
  p.threshold_db = clamp_or(s.threshold_db, -120.0f, 0.0f, -20.0f);
  p.ratio = clamp_or(s.ratio, 1.0f, 100.0f, 4.0f);
  p.attack_ms = clamp_or(s.attack_ms, 0.01f, 1000.0f, 10.0f);
  p.release_ms = clamp_or(s.release_ms, 1.0f, 5000.0f, 120.0f);
  p.knee_db = clamp_or(s.knee_db, 0.0f, 48.0f, 6.0f);
  p.makeup_db = clamp_or(s.makeup_db, -24.0f, 48.0f, 0.0f);
  core.attack_coefficient = time_coefficient(p.attack_ms, core.sample_rate);
  core.release_coefficient = time_coefficient(p.release_ms, core.sample_rate);
  core.makeup_linear = std::pow(10.0f, p.makeup_db / 20.0f);
}

CompressorCore make_compressor(float sample_rate, const CompressorSettings& settings) noexcept {
  CompressorCore core;
  core.sample_rate = std::isfinite(sample_rate) ? std::max(sample_rate, 1000.0f) : 1000.0f;
  compressor_params(core, settings);
  return core;
}

float compressor_gain_db(float level_db, float threshold_db, float knee_db, float ratio) noexcept {
  return gain_db(level_db, threshold_db, knee_db, ratio);
}

float compressor_step(CompressorCore& core, float left, float right) noexcept {
  const float al = std::fabs(left);
  const float ar = std::fabs(right);
  // std::max keeps its first argument when the second is NaN, so only a NaN on the left needs its
  // own test.
  const float level = std::isnan(al) ? ar : std::max(al, ar);
  // Decibels through log2 and exp2, which cost a fraction of log10 and pow on every frame.
  constexpr float kDbPerOctave = 6.0205999f;  // 20 log10(2)
  const float level_db = std::isinf(level) ? -120.0f : kDbPerOctave * std::log2(std::max(level, 1e-6f));
  const float target = gain_db(level_db, core.params.threshold_db, core.params.knee_db, core.params.ratio);
  const float c = target < core.gain_reduction_db ? core.attack_coefficient : core.release_coefficient;
  core.gain_reduction_db += (target - core.gain_reduction_db) * c;
  return std::exp2(core.gain_reduction_db / kDbPerOctave) * core.makeup_linear;
}

float limiter_gain_step(float gain, float ceiling, float peak, float release_coefficient) noexcept {
  const float target = ceiling / std::max(ceiling, peak);
  // Release comes first and the minimum after it, so gain recovers slowly but drops at once:
  // ceiling 0.95 with peak 1.9 gives 0.5 in the same frame.
  gain += (1.0f - gain) * release_coefficient;
  gain = std::min(target, gain);
  if (target == 1.0f && gain > 0.999999f) gain = 1.0f;
  return gain;
}

}  // namespace fx_core
