#pragma once
// How a TransportState reaches the player: every value is held to its limits and gains glide
// toward their targets with 15 ms one-pole smoothers, so no transport ever makes a gain jump.
#include <cstdint>
#include <vector>

#include "playback_core/transport_state.hpp"

namespace playback_core {

struct TrackGainSlot {
  float current = 1.0f;
  float target = 1.0f;
  float coefficient = 1.0f;

  float step() noexcept {
    current += (target - current) * coefficient;
    return current;
  }
};
using GainSmoother = TrackGainSlot;

// 1 - e^(-1 / (0.015 max(rate, 1))); 1 when that time constant is at most 2^-23 frames.
float gain_smoothing_coefficient(double sample_rate) noexcept;
// gains[i] when present and finite, else 1; clamped to 0..4.
float transport_gain(const TransportState& transport, std::uint64_t index) noexcept;
// 1 when not finite, else clamped to 0.25..2.
double transport_speed(double speed) noexcept;
// 1 when not finite, else clamped to 0..4.
float transport_master_gain(float gain) noexcept;
// min(seconds, 0.1) x rate for a positive finite ramp, else 0.
double ramp_frames_for(float seconds, double sample_rate) noexcept;

// One slot per track index in first..end, each starting at its gain without a glide.
std::vector<TrackGainSlot> build_track_gain_slots(const TransportState& transport, float sample_rate,
                                                  std::uint64_t first, std::uint64_t end);

// The player's transport part.
struct PlayerTransport {
  bool loop_enabled = false;
  std::uint64_t loop_start = 0;
  std::uint64_t loop_end = 0;
  std::vector<TrackGainSlot> track_gains;
  double speed = 1.0;
  double ramp_frames = 0.0;
  double sample_rate = 1.0;
  TrackGainSlot master;
  bool playing = false;
};

// Copies what the player needs out of the record; current gains are left to glide.
void apply_transport_state(PlayerTransport& player, const TransportState& transport) noexcept;

}  // namespace playback_core
