/*
 * Processes the stereo master bus: reverb send, three EQ bands, side filter and width, saturation,
 * compressor, limiter, then metering. The constructor designs the fixed send filters and hands the
 * rest to apply, which sanitizes settings and derives the coefficients that process reads on each
 * frame. Filter memory, compressor reduction and limiter gain persist between frames until reset
 * clears them.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "fx_core/master_chain.hpp"

namespace fx_core {
namespace {

// A value that is not finite takes the fallback, not the nearest bound.
float sane(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }
using base_core::finite_or_zero;

// For 0.08 s at 48000 Hz this is 3840 frames, a step of about 0.00026.
float per_frame(float seconds, float rate) { return 1.0f - std::exp(-1.0f / (seconds * rate)); }

}  // namespace

MasterEffects sanitize_master_effects(const MasterEffects& s) noexcept {
  const MasterEffects d;
  MasterEffects out = s;
  out.reverb_mix = sane(s.reverb_mix, 0.0f, 0.6f, d.reverb_mix);
  out.reverb_decay = sane(s.reverb_decay, 0.15f, 0.92f, d.reverb_decay);
  out.reverb_damping = sane(s.reverb_damping, 0.1f, 0.95f, d.reverb_damping);
  out.low_gain_db = sane(s.low_gain_db, -6.0f, 6.0f, d.low_gain_db);
  out.mid_gain_db = sane(s.mid_gain_db, -6.0f, 4.0f, d.mid_gain_db);
  out.high_gain_db = sane(s.high_gain_db, -6.0f, 6.0f, d.high_gain_db);
  out.drive = sane(s.drive, 0.0f, 1.0f, d.drive);
  out.width = sane(s.width, 0.5f, 1.6f, d.width);
  // Zero means off. Anything above 20 but under 60 is raised to 60, so a request of 30 plays as 60
  // and passes the >= 60 tests in apply and process.
  out.highpass_hz = !std::isfinite(s.highpass_hz) || s.highpass_hz <= 20.0f ? 0.0f : std::clamp(s.highpass_hz, 60.0f, 220.0f);
  out.comp_threshold_db = sane(s.comp_threshold_db, -30.0f, -4.0f, d.comp_threshold_db);
  out.comp_ratio = sane(s.comp_ratio, 1.2f, 6.0f, d.comp_ratio);
  out.comp_makeup_db = sane(s.comp_makeup_db, -3.0f, 6.0f, d.comp_makeup_db);
  out.ceiling = sane(s.ceiling, 0.5f, 0.99f, d.ceiling);
  return out;
}

float clamp_frequency(float frequency_hz, float sample_rate) noexcept {
  // At a low rate this pulls a band under half the sample rate: 9500 Hz at a rate of 16000 becomes
  // 7040. The inner maximum keeps the clamp bounds in order.
  return std::clamp(frequency_hz, 20.0f, std::max(20.0f, 0.44f * sample_rate));
}

// m is the share of the old reading kept per frame. Peaks jump up at once and fall by m; the mean
// squares are smoothed in both directions.
void StereoMeter::add(float left, float right, float m) noexcept {
  peak_left = std::max(std::fabs(left), peak_left * m);
  peak_right = std::max(std::fabs(right), peak_right * m);
  mean_square_left = (1.0f - m) * left * left + m * mean_square_left;
  mean_square_right = (1.0f - m) * right * right + m * mean_square_right;
}

MasterChain::MasterChain(float sample_rate, const MasterEffects& initial)
    : reverb_(sample_rate),
      sample_rate_(std::isfinite(sample_rate) ? std::clamp(sample_rate, 8000.0f, 384000.0f) : 48000.0f) {
  // The send is thinned before the reverb: no rumble, softer top.
  send_c_[0] = design_high_pass_f32(clamp_frequency(180.0f, sample_rate_), sample_rate_, 0.707f);
  send_c_[1] = design_high_shelf_f32(clamp_frequency(6000.0f, sample_rate_), -6.0f, sample_rate_, 0.707f);
  limiter_release_coefficient_ = per_frame(0.08f, sample_rate_);
  // The meter wants the share kept, so the step is turned round: about 0.99993 at 48000 Hz.
  meter_coefficient_ = 1.0f - per_frame(0.3f, sample_rate_);
  // Must precede apply, which derives the compressor's time coefficients from this rate.
  compressor_.sample_rate = sample_rate_;
  apply(initial);
}

// Replaces coefficients and settings but no filter memory or gain state, so it can be called
// between frames of a playing signal.
void MasterChain::apply(const MasterEffects& settings) noexcept {
  const MasterEffects s = sanitize_master_effects(settings);
  const float rate = sample_rate_;
  low_c_ = design_low_shelf_f32(clamp_frequency(85.0f, rate), s.low_gain_db, rate, 0.707f);
  mid_c_ = design_peaking_f32(clamp_frequency(320.0f, rate), s.mid_gain_db, rate, 0.95f);
  high_c_ = design_high_shelf_f32(clamp_frequency(9500.0f, rate), s.high_gain_db, rate, 0.707f);
  if (s.highpass_hz >= 60.0f) side_highpass_c_ = design_high_pass_f32(clamp_frequency(s.highpass_hz, rate), rate, 0.707f);
  reverb_.set_decay(s.reverb_decay);
  reverb_.set_damping(s.reverb_damping);
  compressor_params(compressor_, CompressorSettings{s.comp_threshold_db, s.comp_ratio, 14.0f, 110.0f, 5.0f, s.comp_makeup_db});
  settings_ = s;
}

// Clears only what the signal has left behind; settings and coefficients stay, so no apply is
// needed afterwards.
void MasterChain::reset() noexcept {
  for (auto& section : send_state_) section[0] = section[1] = {};
  for (int c = 0; c < 2; ++c) low_[c] = mid_[c] = high_[c] = {};
  side_highpass_state_ = {};
  reverb_.reset();
  compressor_.gain_reduction_db = 0.0f;
  limiter_gain_ = 1.0f;
  meter_ = {};
}

std::pair<float, float> MasterChain::process(float l, float r, float sl, float sr) noexcept {
  const MasterEffects& s = settings_;
  float out_l, out_r;
  // With effects off only the clamp runs, and the state of the other stages stands still.
  if (!s.effects_enabled) {
    out_l = std::clamp(l, -1.0f, 1.0f);
    out_r = std::clamp(r, -1.0f, 1.0f);
  } else {
    if (s.reverb_mix > 0.001f) {
      for (int k = 0; k < 2; ++k) {
        sl = send_state_[k][0].step(send_c_[k], sl);
        sr = send_state_[k][1].step(send_c_[k], sr);
      }
      const auto [wl, wr] = reverb_.process_frame(sl, sr);
      l += s.reverb_mix * wl;
      r += s.reverb_mix * wr;
    }
    // Gains within 0.05 dB of zero are treated as flat and the filter is skipped, as in the two
    // bands below.
    if (std::fabs(s.low_gain_db) > 0.05f) {
      l = low_[0].step(low_c_, l);
      r = low_[1].step(low_c_, r);
    }
    if (std::fabs(s.mid_gain_db) > 0.05f) {
      l = mid_[0].step(mid_c_, l);
      r = mid_[1].step(mid_c_, r);
    }
    if (std::fabs(s.high_gain_db) > 0.05f) {
      l = high_[0].step(high_c_, l);
      r = high_[1].step(high_c_, r);
    }
    const bool side_filter = s.highpass_hz >= 60.0f;
    if (side_filter || std::fabs(s.width - 1.0f) > 0.005f) {
      // Splits into sum and difference so the filter and width touch only the difference. With l
      // 0.8, r 0.4 and width 1.5, mid is 0.6 and side 0.2, giving 0.9 and 0.3. The mono sum is
      // unchanged.
      float side = (l - r) * 0.5f;
      if (side_filter) side = side_highpass_state_.step(side_highpass_c_, side);
      const float mid = (l + r) * 0.5f;
      l = mid + s.width * side;
      r = mid - s.width * side;
    }
    if (s.drive > 0.005f) {
      const float k = 1.0f + 1.15f * s.drive;
      const float w = 0.55f * s.drive;
      // Dividing by tanh(k) maps an input of 1 back to 1, so more drive bends the curve without
      // moving full scale. At drive 1, k is 2.15 and the shaped signal makes up 55 percent of the
      // blend.
      const float norm = std::tanh(k);
      l = (1.0f - w) * l + w * std::tanh(k * l) / norm;
      r = (1.0f - w) * r + w * std::tanh(k * r) / norm;
    }
    if (s.compressor_enabled) {
      const float g = compressor_step(compressor_, l, r);
      l = finite_or_zero(l * g);
      r = finite_or_zero(r * g);
    }
    const float c = s.ceiling;
    // One gain from the louder channel serves both sides, which keeps the stereo balance.
    limiter_gain_ = limiter_gain_step(limiter_gain_, c, std::max(std::fabs(l), std::fabs(r)), limiter_release_coefficient_);
    out_l = std::clamp(l * limiter_gain_, -c, c);
    out_r = std::clamp(r * limiter_gain_, -c, c);
  }
  // Metered after either branch, so the readings match what is returned.
  meter_.add(out_l, out_r, meter_coefficient_);
  return {out_l, out_r};
}

void apply_master_effects(MasterChain& chain, const MasterEffects& settings) noexcept { chain.apply(settings); }
void reset_master_chain(MasterChain& chain) noexcept { chain.reset(); }

}  // namespace fx_core
