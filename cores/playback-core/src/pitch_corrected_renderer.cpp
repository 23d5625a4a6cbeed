/*
 * Renders the wrapped StudioRenderer's mix and then pitch-shifts each channel in place. The shared
 * shift is read once per call, so both channels use the same value throughout a block.
 */
#include "playback_core/pitch_corrected_renderer.hpp"

#include <algorithm>

#include "playback_core/denormal_guard.hpp"

namespace playback_core {

PitchCorrectedRenderer::PitchCorrectedRenderer(float sample_rate, StudioRenderer renderer)
    : renderer_(std::move(renderer)),
      left_(sample_rate),
      right_(sample_rate),
      pitch_(std::make_shared<PitchShiftControl>()) {}

bool PitchCorrectedRenderer::render(std::span<float> left, std::span<float> right) noexcept {
  ScopedDenormalsOff denormals;
  // With spans of unequal length, samples past the shorter one are left untouched.
  const std::size_t n = std::min(left.size(), right.size());
  const float shift = pitch_->semitones();
  left_.set_semitones(shift);
  right_.set_semitones(shift);
  const bool playing = renderer_.render(left.first(n), right.first(n));
  for (std::size_t i = 0; i < n; ++i) left[i] = left_.process(left[i]);
  for (std::size_t i = 0; i < n; ++i) right[i] = right_.process(right[i]);
  return playing;
}

}  // namespace playback_core
