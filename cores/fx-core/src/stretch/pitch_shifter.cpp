/*
 * Shifts pitch by reading a short circular buffer with two moving taps at a different speed from
 * the writes. The taps sit half a cycle apart, and each is faded to zero where its delay jumps, so
 * the other covers the seam. set_semitones fixes the speed, and process writes one sample and
 * returns one.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx_core/pitch_shifter.hpp"

namespace fx_core {
namespace {

// Into [0, 1); anything not finite becomes 0.
float wrap_unit(float x) {
  if (!std::isfinite(x)) return 0.0f;
  x -= std::floor(x);
  // A tiny negative input such as -1e-9 rounds to exactly 1 after the subtraction, hence the upper
  // test.
  return x >= 1.0f || x < 0.0f ? 0.0f : x;
}

float hann(float phase) {
  if (!std::isfinite(phase) || phase >= 1.0f) return 0.0f;
  return 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * phase);
}

}  // namespace

PitchShifter::PitchShifter(float sample_rate)
    : sample_rate_(std::isfinite(sample_rate) ? std::clamp(sample_rate, 8000.0f, 384000.0f) : 48000.0f) {
  // 60 ms is 2880 samples at 48000 Hz; at 96000 Hz the 5760 is cut to 4096.
  window_ = static_cast<std::uint64_t>(std::clamp(std::round(0.06f * sample_rate_), 256.0f, 4096.0f));
  buffer_.assign(4 * window_, 0.0f);
}

void PitchShifter::set_semitones(float s) noexcept {
  s = std::isfinite(s) ? std::clamp(s, -24.0f, 24.0f) : 0.0f;
  if (std::fabs(s - semitones_) < 0.001f) return;
  semitones_ = s;
  ratio_ = std::exp2(s / 12.0f);
  // The delay must change by |ratio - 1| samples per sample, and one phase cycle covers the
  // window. An octave up at 48000 Hz gives 1/2880.
  increment_ = std::min(std::fabs(ratio_ - 1.0f) / static_cast<float>(std::max<std::uint64_t>(window_, 1)), 0.25f);
  if (increment_ == 0.0f) phase_ = 0.0f;
}

float PitchShifter::process(float x) noexcept {
  const std::uint64_t n = buffer_.size();
  const float clamped = std::clamp(x, -1.0f, 1.0f);
  // NaN passes std::clamp unchanged; it must not enter the delay line.
  buffer_[write_index_] = std::isnan(clamped) ? 0.0f : clamped;
  write_index_ = write_index_ + 1 == n ? 0 : write_index_ + 1;
  // With no shift the input returns undelayed, but it has already been stored, so a later shift
  // starts with real history.
  if (increment_ == 0.0f) return clamped;

  const float w = static_cast<float>(window_);
  const float limit = static_cast<float>(n - 2);
  const bool up = ratio_ >= 1.0f;
  const auto tap = [&](float phase) {
    // Shifting up shrinks the delay so the tap catches up with the writes; shifting down lets it
    // grow.
    float delay = up ? w * (1.0f - phase) : w * phase;
    delay = std::isfinite(delay) ? std::clamp(delay, 0.0f, limit) : 0.0f;
    // write_index_ has already moved on, so the extra 1 makes a delay of zero land on the newest
    // sample.
    double position = static_cast<double>(write_index_) - static_cast<double>(delay) - 1.0;
    position -= std::floor(position / static_cast<double>(n)) * static_cast<double>(n);
    if (!std::isfinite(position) || position < 0.0 || position >= static_cast<double>(n)) position = 0.0;
    const auto i = static_cast<std::uint64_t>(position);
    const float f = std::clamp(static_cast<float>(position - static_cast<double>(i)), 0.0f, 1.0f);
    return (1.0f - f) * buffer_[i] + f * buffer_[i + 1 == n ? 0 : i + 1];
  };
  const float p = wrap_unit(phase_);
  const float q = wrap_unit(p + 0.5f);
  const float w1 = hann(p);
  const float w2 = hann(q);
  // Two Hann windows half a cycle apart sum to 1; the division evens out rounding.
  const float out = (w1 * tap(p) + w2 * tap(q)) / std::max(w1 + w2, 1e-6f);
  phase_ = wrap_unit(p + increment_);
  return std::clamp(out, -1.0f, 1.0f);
}

}  // namespace fx_core
