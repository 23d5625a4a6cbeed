/*
 * Generates a plate-style stereo reverb from a mono sum of the input. Each frame passes through a
 * pre-delay and four allpasses, then feeds four damped delay lines that are cross-mixed back into
 * one another. Pairs of those lines go through two allpasses each to form the left and right
 * outputs. The constructor sizes the buffers for the sample rate, so later calls only change
 * coefficients or contents.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx_core/reverb.hpp"

namespace fx_core {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Delay lengths of the classic plate at 29761 Hz, scaled to the rate.
constexpr std::uint64_t kInputDelays[4] = {142, 107, 379, 277};
constexpr float kInputCoefficients[4] = {0.75f, 0.75f, 0.625f, 0.625f};
constexpr std::uint64_t kLoopAllpassDelays[4] = {672, 908, 1800, 2656};
constexpr std::uint64_t kLoopDelays[4] = {4453, 3720, 4217, 3163};
constexpr std::uint64_t kOutputDelays[4] = {1343, 995, 1181, 1543};
constexpr float kLfoHz[4] = {0.5f, 0.63f, 0.77f, 0.9f};

// Rounds to whole frames and never returns zero: 142 becomes 229 at 48000 Hz.
std::uint64_t scaled(std::uint64_t frames, float rate) {
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(frames * (rate / 29761.0))));
}

// The oldest sample has to be read before the write, which replaces it. The buffer's length is
// therefore the delay.
float allpass(ReverbAllpass& ap, float x) {
  const float v = ap.buffer.oldest() - ap.coefficient * x;
  ap.buffer.write(x + ap.coefficient * v);
  return v;
}

}  // namespace

DattorroReverb::DattorroReverb(float sample_rate)
    : sample_rate_(std::isfinite(sample_rate) ? std::clamp(sample_rate, 8000.0f, 384000.0f) : 48000.0f) {
  const float rate = sample_rate_;
  pre_delay_ = HistoryBuffer(scaled(29761 / 10, rate));  // up to 100 ms
  modulation_depth_ = scaled(16, rate);
  for (int i = 0; i < 4; ++i) {
    input_[i] = {HistoryBuffer(scaled(kInputDelays[i], rate)), kInputCoefficients[i], 0};
    const std::uint64_t base = scaled(kLoopAllpassDelays[i], rate);
    // The buffer holds the base delay plus the full modulation depth, with one frame to spare, so
    // the longest read in process_frame still fits.
    loop_allpass_[i] = {HistoryBuffer(base + modulation_depth_ + 1), -0.7f, base};
    loop_[i] = HistoryBuffer(scaled(kLoopDelays[i], rate));
    output_[i] = {HistoryBuffer(scaled(kOutputDelays[i], rate)), 0.6f, 0};
    lfo_increment_[i] = kTwoPi * kLfoHz[i] / rate;
  }
  highpass_coefficient_ = 1.0f - std::exp(-kTwoPi * 40.0f / rate);
  // Called with the current value to derive the first damping coefficient.
  set_damping(damping_);
  reset();
}

void DattorroReverb::set_decay(float decay) noexcept {
  // The cross-mix in process_frame keeps energy constant, so a decay below 1 is what makes the
  // tail die away.
  if (std::isfinite(decay)) decay_ = std::clamp(decay, 0.0f, 0.999f);
}

void DattorroReverb::set_damping(float damping) noexcept {
  if (std::isfinite(damping)) damping_ = std::clamp(damping, 0.0f, 0.999f);
  // More damping lowers the cutoff: 11000 Hz at 0, 6250 Hz at 0.5 and close to 1500 Hz at the top.
  const float fc = (1.0f - damping_) * 9500.0f + 1500.0f;
  damping_coefficient_ = 1.0f - std::exp(-kTwoPi * fc / sample_rate_);
}

void DattorroReverb::reset() noexcept {
  pre_delay_.clear();
  for (int i = 0; i < 4; ++i) {
    input_[i].buffer.clear();
    loop_allpass_[i].buffer.clear();
    loop_[i].clear();
    output_[i].buffer.clear();
    damping_state_[i] = 0.0f;
    highpass_state_[i] = 0.0f;
  }
  // Start phases are spread over half a cycle so the four lines do not sweep in step.
  const float third = std::numbers::pi_v<float> / 3.0f;
  lfo_phase_[0] = 0.0f;
  lfo_phase_[1] = third;
  lfo_phase_[2] = 2.0f * third;
  lfo_phase_[3] = std::numbers::pi_v<float>;
}

std::uint64_t DattorroReverb::nonzero_samples() const {
  std::uint64_t n = pre_delay_.nonzero();
  for (int i = 0; i < 4; ++i) {
    n += input_[i].buffer.nonzero() + loop_allpass_[i].buffer.nonzero() + loop_[i].nonzero() + output_[i].buffer.nonzero();
  }
  return n;
}

std::pair<float, float> DattorroReverb::process_frame(float left, float right) noexcept {
  pre_delay_.write((left + right) * 0.5f);
  const double wanted = std::floor(static_cast<double>(pre_delay_ms_) * sample_rate_ / 1000.0);
  // The cap at 1e18 keeps the cast to an integer in range, and length - 1 keeps the k + 1 below
  // inside the buffer.
  const std::uint64_t k =
      std::min<std::uint64_t>(pre_delay_.length() - 1, wanted > 0.0 ? static_cast<std::uint64_t>(std::min(wanted, 1e18)) : 0);
  float d = pre_delay_.before_position(k + 1);
  for (ReverbAllpass& ap : input_) d = allpass(ap, d);

  float o[4];
  // All four lines are read here before any is written below, so each frame mixes values from the
  // same moment.
  for (int i = 0; i < 4; ++i) {
    const float x = loop_[i].oldest();
    damping_state_[i] += (x - damping_state_[i]) * damping_coefficient_;
    // This slow follower tracks what lies below about 40 Hz; subtracting it on the next line
    // removes rumble and offset from the loop.
    highpass_state_[i] += (damping_state_[i] - highpass_state_[i]) * highpass_coefficient_;
    const float u = damping_state_[i] - highpass_state_[i];
    // Maps the sine from -1..1 to 0..depth. At 48000 Hz the depth is 26 frames, so phase 0 gives
    // 13.
    const auto m = std::min<std::uint64_t>(
        modulation_depth_,
        static_cast<std::uint64_t>(std::lround((std::sin(lfo_phase_[i]) + 1.0f) * 0.5f * modulation_depth_)));
    lfo_phase_[i] += lfo_increment_[i];
    if (lfo_phase_[i] > kTwoPi) lfo_phase_[i] -= kTwoPi;
    ReverbAllpass& ap = loop_allpass_[i];
    // The write position is the slot written one length ago; base + m frames back from it.
    const float delayed = ap.buffer.before_position(ap.base_delay + m);
    const float v = delayed - ap.coefficient * u;
    ap.buffer.write(u + ap.coefficient * v);
    o[i] = v;
  }
  const float h[4] = {0.5f * o[0], 0.5f * o[1], 0.5f * o[2], 0.5f * o[3]};
  loop_[0].write((-h[0] + h[1] + h[2] + h[3]) * decay_ + d);
  loop_[1].write((h[0] - h[1] + h[2] + h[3]) * decay_);
  loop_[2].write((h[0] + h[1] - h[2] + h[3]) * decay_ + d);
  loop_[3].write((h[0] + h[1] + h[2] - h[3]) * decay_);

  // The inner call runs first, so output_[0] feeds output_[1].
  const float wet_left = allpass(output_[1], allpass(output_[0], (o[0] + o[1]) * 0.7f));
  const float wet_right = allpass(output_[3], allpass(output_[2], (o[2] + o[3]) * 0.7f));
  return {wet_left * mix_ + left * (1.0f - mix_), wet_right * mix_ + right * (1.0f - mix_)};
}

}  // namespace fx_core
