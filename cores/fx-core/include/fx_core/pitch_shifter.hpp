#pragma once
// Moves the pitch of one output channel by a number of semitones with two read taps sweeping
// through a short delay line, crossfaded by Hann weights so that each tap's jump is silent.
// Used after the renderer to undo the pitch change that playing at another speed causes.
#include <cstdint>
#include <vector>

namespace fx_core {

class PitchShifter {
public:
  // Rate clamped to 8000..384000 (non-finite 48000); window round(0.06 rate) in 256..4096 frames.
  explicit PitchShifter(float sample_rate);

  // Clamped to -24..24 (non-finite 0); a change under 0.001 semitones is ignored.
  void set_semitones(float semitones) noexcept;
  // The shifted sample; with no shift, the input clamped to -1..1 without delay.
  float process(float x) noexcept;

  std::uint64_t window() const { return window_; }
  float semitones() const { return semitones_; }
  float ratio() const { return ratio_; }
  float increment() const { return increment_; }

private:
  std::vector<float> buffer_;
  std::uint64_t window_ = 0;
  std::uint64_t write_index_ = 0;
  float sample_rate_ = 48000.0f;
  float phase_ = 0.0f;
  float semitones_ = 0.0f;
  float ratio_ = 1.0f;
  float increment_ = 0.0f;
};

// The name the device fill uses for one channel's stage.
using PitchStage = PitchShifter;

}  // namespace fx_core
