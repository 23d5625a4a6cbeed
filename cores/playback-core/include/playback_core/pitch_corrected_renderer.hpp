#pragma once
// The playback render steps of one device chunk: read the pitch correction, render the mix, and
// pass every sample through its channel's pitch stage, which undoes the pitch change of the speed.
#include <memory>
#include <span>

#include "fx_core/pitch_shifter.hpp"
#include "playback_core/playback_shared.hpp"
#include "playback_core/studio_renderer.hpp"

namespace playback_core {

class PitchCorrectedRenderer {
public:
  // Both stages at the output rate; a new control at 0 semitones.
  PitchCorrectedRenderer(float sample_rate, StudioRenderer renderer);

  // Renders min(left, right) frames in place; the renderer's result.
  bool render(std::span<float> left, std::span<float> right) noexcept;

  const std::shared_ptr<PitchShiftControl>& pitch() const { return pitch_; }
  StudioRenderer& studio() { return renderer_; }

private:
  StudioRenderer renderer_;
  fx_core::PitchStage left_;
  fx_core::PitchStage right_;
  std::shared_ptr<PitchShiftControl> pitch_;
};

}  // namespace playback_core
