/*
 * Turns requested transport settings into bounded values for the player. Gains and speed are
 * clamped, with 1 replacing anything not finite, and apply_transport_state writes gains only as
 * targets, so current gains are not overwritten.
 */
#include <algorithm>
#include <cmath>

#include "playback_core/transport.hpp"

namespace playback_core {

float gain_smoothing_coefficient(double sample_rate) noexcept {
  const double frames = 0.015 * std::max(sample_rate, 1.0);
  // The rate is floored at 1, so frames is at least 0.015 and only a NaN rate gets here; the
  // negated test catches it.
  if (!(frames > 0x1p-23)) return 1.0f;
  // At 48000 the time constant is 720 frames, giving a coefficient of about 0.00139 per frame.
  return static_cast<float>(1.0 - std::exp(-1.0 / frames));
}

float transport_gain(const TransportState& t, std::uint64_t i) noexcept {
  const float g = i < t.gains.size() ? t.gains[i] : 1.0f;
  return std::isfinite(g) ? std::clamp(g, 0.0f, 4.0f) : 1.0f;
}

double transport_speed(double speed) noexcept { return std::isfinite(speed) ? std::clamp(speed, 0.25, 2.0) : 1.0; }

float transport_master_gain(float gain) noexcept { return std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 1.0f; }

double ramp_frames_for(float seconds, double sample_rate) noexcept {
  if (!std::isfinite(seconds) || seconds <= 0.0f) return 0.0;
  // Ramps are capped at a tenth of a second: 0.5 s at 48000 gives 4800 frames.
  return std::min(static_cast<double>(seconds), 0.1) * sample_rate;
}

std::vector<TrackGainSlot> build_track_gain_slots(const TransportState& t, float sample_rate, std::uint64_t first,
                                                  std::uint64_t end) {
  std::vector<TrackGainSlot> slots;
  if (end <= first) return slots;
  const float c = gain_smoothing_coefficient(sample_rate);
  slots.reserve(end - first);
  for (std::uint64_t i = first; i < end; ++i) {
    const float g = transport_gain(t, i);
    slots.push_back({g, g, c});
  }
  return slots;
}

void apply_transport_state(PlayerTransport& p, const TransportState& t) noexcept {
  p.playing = t.playing;
  p.speed = transport_speed(t.speed);
  p.master.target = transport_master_gain(t.master_gain);
  for (std::uint64_t i = 0; i < p.track_gains.size(); ++i) p.track_gains[i].target = transport_gain(t, i);
  p.loop_enabled = t.loop_enabled;
  p.loop_start = t.loop_start_frame;
  p.loop_end = t.loop_end_frame;
  p.ramp_frames = ramp_frames_for(t.gain_ramp_seconds, p.sample_rate);
}

}  // namespace playback_core
