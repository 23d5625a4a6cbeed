/*
 * Applies one track's high-pass, pan gains and metering to a stereo frame. Settings are sanitized
 * and turned into coefficients and gains in apply_track_strip, so process only filters, scales and
 * measures.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx_core/master_chain.hpp"

namespace fx_core {

TrackStripSettings sanitize_track_strip(const TrackStripSettings& s) noexcept {
  TrackStripSettings out;
  out.pan = std::isfinite(s.pan) ? std::clamp(s.pan, -1.0f, 1.0f) : 0.0f;
  // Zero means off; below 20 the filter is not run at all.
  out.highpass_hz = !std::isfinite(s.highpass_hz) || s.highpass_hz < 20.0f ? 0.0f : std::min(s.highpass_hz, 260.0f);
  out.send = std::isfinite(s.send) ? std::clamp(s.send, 0.0f, 1.0f) : 0.0f;
  return out;
}

TrackStrip::TrackStrip(float rate)
    : sample_rate(std::isfinite(rate) ? std::clamp(rate, 8000.0f, 384000.0f) : 48000.0f),
      meter_coefficient(std::exp(-1.0f / (0.3f * sample_rate))) {}

void apply_track_strip(TrackStrip& strip, const TrackStripSettings& settings) noexcept {
  const TrackStripSettings s = sanitize_track_strip(settings);
  if (s.highpass_hz >= 20.0f) {
    const float f = std::min(s.highpass_hz, 0.44f * strip.sample_rate);
    // Compares with the last designed frequency, so moves of up to 0.25 Hz skip the redesign, yet
    // small moves in one direction add up until they trigger it.
    if (std::fabs(f - strip.designed_highpass_hz) > 0.25f) {
      strip.highpass = design_high_pass_f32(f, strip.sample_rate, 0.707f);
      strip.designed_highpass_hz = f;
    }
  }
  // In double, so the centre comes out at exactly 1 on both sides.
  const double theta = (static_cast<double>(s.pan) + 1.0) * std::numbers::pi / 4.0;
  // Equal-power pan scaled to 1 at the centre. Hard left would reach 1.414, so the louder side is
  // capped at 1.18.
  strip.gain_left = static_cast<float>(std::min(std::numbers::sqrt2 * std::cos(theta), 1.18));
  strip.gain_right = static_cast<float>(std::min(std::numbers::sqrt2 * std::sin(theta), 1.18));
  strip.settings = s;
}

void reset_track_strip(TrackStrip& strip) noexcept {
  strip.highpass_left = {};
  strip.highpass_right = {};
  strip.meter = {};
}

std::pair<float, float> TrackStrip::process(float left, float right) noexcept {
  // A NaN or infinity would otherwise lodge in the filter's feedback state.
  left = std::isfinite(left) ? left : 0.0f;
  right = std::isfinite(right) ? right : 0.0f;
  if (settings.highpass_hz >= 20.0f) {
    left = highpass_left.step(highpass, left);
    right = highpass_right.step(highpass, right);
  }
  left *= gain_left;
  right *= gain_right;
  meter.add(left, right, meter_coefficient);
  return {left, right};
}

}  // namespace fx_core
