/*
 * Passes seek requests and pitch shifts between threads as single relaxed atomic values.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "playback_core/playback_shared.hpp"

namespace playback_core {

void PlaybackShared::request_seek(std::uint64_t frame) noexcept {
  // Lowering the frame below kNoSeekRequest keeps a huge request from reading as no request.
  seek_request.store(std::min(frame, kNoSeekRequest - 1), std::memory_order_relaxed);
}

void PitchShiftControl::set_for_speed(float offset, double speed) noexcept {
  float term = 0.0f;
  // Speed 2 gives a term of 12, so offset 0 stores -12 semitones.
  if (std::isfinite(speed)) term = 12.0f * std::log2(static_cast<float>(std::clamp(speed, 0.25, 2.0)));
  const float o = std::isfinite(offset) ? offset : 0.0f;
  const float shift = std::clamp(o - term, -24.0f, 24.0f);
  bits_.store(std::bit_cast<std::uint32_t>(shift), std::memory_order_relaxed);
}

float PitchShiftControl::semitones() const noexcept {
  return std::bit_cast<float>(bits_.load(std::memory_order_relaxed));
}

}  // namespace playback_core
