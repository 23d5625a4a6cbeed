#pragma once
// The master chain's stereo reverb: pre-delay, four input diffusers, a four-line feedback
// network (damping, high-pass and a modulated allpass in each loop, mixed back through a 4x4
// matrix scaled by the decay) and two output allpasses per side.
#include <cstdint>
#include <utility>
#include <vector>

namespace fx_core {

// A circular delay line that counts its non-zero samples, so a caller can see the whole reverb
// has decayed to exact silence without scanning it.
class HistoryBuffer {
public:
  explicit HistoryBuffer(std::uint64_t length = 1) : samples_(length < 1 ? 1 : length, 0.0f) {}
  std::uint64_t length() const { return samples_.size(); }
  std::uint64_t nonzero() const { return nonzero_; }
  std::uint64_t position() const { return position_; }
  // The sample about to be overwritten: written one length ago.
  float oldest() const { return samples_[position_]; }
  // The sample written `frames` frames before the next write position (1 = the newest).
  float before_position(std::uint64_t frames) const {
    const std::uint64_t n = samples_.size();
    return samples_[(position_ + n - frames % n) % n];
  }
  void write(float v) noexcept {
    float& slot = samples_[position_];
    nonzero_ += (slot == 0.0f && v != 0.0f) ? 1 : 0;
    nonzero_ -= (slot != 0.0f && v == 0.0f) ? 1 : 0;
    slot = v;
    position_ = position_ + 1 == samples_.size() ? 0 : position_ + 1;
  }
  void clear() noexcept;

private:
  std::vector<float> samples_;
  std::uint64_t nonzero_ = 0;
  std::uint64_t position_ = 0;
};

struct ReverbAllpass {
  HistoryBuffer buffer;
  float coefficient = 0.5f;
  std::uint64_t base_delay = 0;  // loop allpasses only
};

class DattorroReverb {
public:
  // Buffers sized for the rate (8000..384000 Hz; non-finite counts as 48000), silent, with
  // decay 0.54 and damping 0.48.
  explicit DattorroReverb(float sample_rate);

  void set_decay(float decay) noexcept;      // 0..0.999; non-finite ignored
  void set_damping(float damping) noexcept;  // 0..0.999; non-finite keeps the value, the coefficient is redone
  void reset() noexcept;
  std::pair<float, float> process_frame(float left, float right) noexcept;

  float decay() const { return decay_; }
  float damping() const { return damping_; }
  float damping_coefficient() const { return damping_coefficient_; }
  // Non-zero samples over every buffer; 0 once the tail has died out exactly.
  std::uint64_t nonzero_samples() const;
  std::uint64_t pre_delay_length() const { return pre_delay_.length(); }
  void set_pre_delay_ms(float ms) { pre_delay_ms_ = ms; }

private:
  HistoryBuffer pre_delay_;
  ReverbAllpass input_[4];
  ReverbAllpass loop_allpass_[4];
  HistoryBuffer loop_[4];
  ReverbAllpass output_[4];  // left first, left second, right first, right second
  float damping_state_[4] = {};
  float highpass_state_[4] = {};
  float lfo_phase_[4] = {};
  float lfo_increment_[4] = {};
  std::uint64_t modulation_depth_ = 0;
  float damping_coefficient_ = 0.0f;
  float highpass_coefficient_ = 0.0f;
  float decay_ = 0.54f;
  float damping_ = 0.48f;
  float mix_ = 1.0f;
  float pre_delay_ms_ = 12.0f;
  float sample_rate_ = 48000.0f;
};

}  // namespace fx_core
