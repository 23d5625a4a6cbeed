#pragma once
// One feed-forward compressor design (stereo-linked peak, soft-knee gain computer, attack and
// release smoothing in dB) shared by the track, master and bus compressors, and the bus stage
// that runs it before a peak limiter.
#include <cstdint>
#include <utility>

namespace fx_core {

struct CompressorSettings {
  float threshold_db = -20.0f;
  float ratio = 4.0f;
  float attack_ms = 10.0f;
  float release_ms = 120.0f;
  float knee_db = 6.0f;
  float makeup_db = 0.0f;
  friend bool operator==(const CompressorSettings&, const CompressorSettings&) = default;
};

struct CompressorCore {
  CompressorSettings params;  // clamped
  float sample_rate = 48000.0f;
  float attack_coefficient = 1.0f;
  float release_coefficient = 1.0f;
  float makeup_linear = 1.0f;
  float gain_reduction_db = 0.0f;
};

// Clamps and stores the settings and derives the coefficients for the core's rate; the gain
// reduction is kept.
void compressor_params(CompressorCore& core, const CompressorSettings& settings) noexcept;
// The target gain in dB for a level in dB (0 or negative).
float compressor_gain_db(float level_db, float threshold_db, float knee_db, float ratio) noexcept;
// One stereo frame through the core: level, target, smoothing; returns the linear gain to apply.
float compressor_step(CompressorCore& core, float left, float right) noexcept;
// A core at max(rate, 1000) (non-finite counts as 1000) with the settings and no reduction.
CompressorCore make_compressor(float sample_rate, const CompressorSettings& settings) noexcept;

struct BusDynamicsSettings {
  std::uint32_t flags = 0;  // bit 0: compressor enabled
  CompressorSettings compressor;
  float ceiling = 0.95f;
  float limiter_release_ms = 60.0f;
};

class BusDynamics {
public:
  // Starts with the compressor off, the limiter at the given settings and no reduction.
  explicit BusDynamics(float base_sample_rate, const BusDynamicsSettings& settings = {});
  void update(const BusDynamicsSettings& settings) noexcept;
  std::pair<float, float> process(float left, float right) noexcept;

  bool enabled() const { return enabled_; }
  float ceiling() const { return ceiling_; }
  float limiter_gain() const { return limiter_gain_; }
  const CompressorCore& compressor() const { return core_; }

private:
  bool enabled_ = false;
  CompressorCore core_;
  float ceiling_ = 0.95f;
  float limiter_release_coefficient_ = 1.0f;
  float limiter_gain_ = 1.0f;
  float base_sample_rate_ = 48000.0f;
};

// The peak limiter step shared by the bus stage and the master chain: instant reduction,
// recovery by the release coefficient; returns the new gain.
float limiter_gain_step(float gain, float ceiling, float peak, float release_coefficient) noexcept;

}  // namespace fx_core
