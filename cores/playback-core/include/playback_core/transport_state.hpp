#pragma once
// The control record of a playback output: built by the audio thread, applied whole by the
// renderer at the start of a chunk.
#include <cstdint>
#include <vector>

namespace playback_core {

struct TransportState {
  bool loop_enabled = false;
  std::uint64_t loop_start_frame = 0;  // 0 when the loop is off
  std::uint64_t loop_end_frame = 0;    // one past the loop; 0 when the loop is off
  std::vector<float> gains;            // target gain per track, in the output's track order
  double speed = 1.0;                  // track frames per output frame
  float master_gain = 1.0f;
  float gain_ramp_seconds = 0.004f;    // length of the fades at the loop edges
  bool playing = false;
};

}  // namespace playback_core
