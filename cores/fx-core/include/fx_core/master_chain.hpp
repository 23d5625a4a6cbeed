#pragma once
// The master bus (reverb of the send bus, three-band EQ, width, drive, compressor, limiter,
// meters) and the per-track strips (high-pass, constant-power pan, reverb send) that feed it.
#include <utility>

#include "fx_core/biquad.hpp"
#include "fx_core/compressor.hpp"
#include "fx_core/reverb.hpp"

namespace fx_core {

// Defaults are the values a non-finite field takes.
struct MasterEffects {
  float reverb_mix = 0.16f;
  float reverb_decay = 0.54f;
  float reverb_damping = 0.48f;
  float low_gain_db = 0.0f;
  float mid_gain_db = 0.0f;
  float high_gain_db = 0.0f;
  float drive = 0.0f;
  float width = 1.0f;
  float highpass_hz = 0.0f;  // 0 = off, else 60..220
  float comp_threshold_db = -15.5f;
  float comp_ratio = 2.2f;
  float comp_makeup_db = 1.2f;
  float ceiling = 0.94f;
  bool reserved_flag = false;
  bool effects_enabled = false;
  bool compressor_enabled = false;
};

MasterEffects sanitize_master_effects(const MasterEffects& settings) noexcept;
// The frequency clamped to 20..0.44 rate.
float clamp_frequency(float frequency_hz, float sample_rate) noexcept;

struct StereoMeter {
  float peak_left = 0.0f;
  float peak_right = 0.0f;
  float mean_square_left = 0.0f;
  float mean_square_right = 0.0f;

  void add(float left, float right, float coefficient) noexcept;
};

class MasterChain {
public:
  MasterChain(float sample_rate, const MasterEffects& initial);
  // Switches at once; filter and reverb state carry over.
  void apply(const MasterEffects& settings) noexcept;
  void reset() noexcept;
  // One frame of the main pair (l, r) and the send pair (sl, sr).
  std::pair<float, float> process(float l, float r, float sl, float sr) noexcept;

  const MasterEffects& settings() const { return settings_; }
  const DattorroReverb& reverb() const { return reverb_; }
  const StereoMeter& meter() const { return meter_; }
  float limiter_gain() const { return limiter_gain_; }

private:
  BiquadState<float> send_state_[2][2];  // [section][channel]
  BiquadState<float> low_[2], mid_[2], high_[2];
  BiquadState<float> side_highpass_state_;
  DattorroReverb reverb_;
  float sample_rate_;
  BiquadCoefficientsF32 low_c_, mid_c_, high_c_, side_highpass_c_;
  BiquadCoefficientsF32 send_c_[2];
  CompressorCore compressor_;
  float limiter_gain_ = 1.0f;
  float limiter_release_coefficient_ = 1.0f;
  StereoMeter meter_;
  float meter_coefficient_ = 0.0f;
  MasterEffects settings_;
};

void apply_master_effects(MasterChain& chain, const MasterEffects& settings) noexcept;
void reset_master_chain(MasterChain& chain) noexcept;

struct TrackStripSettings {
  float pan = 0.0f;          // -1 left .. 1 right
  float highpass_hz = 0.0f;  // 0 = off, else 20..260
  float send = 0.0f;         // share sent to the reverb, 0..1
};

struct TrackStrip {
  BiquadState<float> highpass_left, highpass_right;
  float sample_rate = 48000.0f;
  TrackStripSettings settings;
  float designed_highpass_hz = 0.0f;
  BiquadCoefficientsF32 highpass;
  float gain_left = 1.0f;
  float gain_right = 1.0f;
  StereoMeter meter;
  float meter_coefficient = 0.0f;

  explicit TrackStrip(float rate = 48000.0f);
  // High-pass (when on) and pan gains applied to one frame; the meter sees the result.
  std::pair<float, float> process(float left, float right) noexcept;
};

TrackStripSettings sanitize_track_strip(const TrackStripSettings& settings) noexcept;
void apply_track_strip(TrackStrip& strip, const TrackStripSettings& settings) noexcept;
void reset_track_strip(TrackStrip& strip) noexcept;

}  // namespace fx_core
