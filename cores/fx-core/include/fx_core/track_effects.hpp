#pragma once
// Per-track settings (three-band EQ, compressor, bypass), their validation, and the processor
// that runs them one stereo frame at a time on the callback thread.
#include <cstdint>
#include <string>
#include <utility>

#include "base_core/expected.hpp"
#include "fx_core/biquad.hpp"
#include "fx_core/compressor.hpp"

namespace fx_core {

struct TrackEffects {
  std::uint32_t schema_version = 1;
  float low_shelf_gain_db = 0.0f;
  float middle_gain_db = 0.0f;
  float high_shelf_gain_db = 0.0f;
  CompressorSettings compressor{-18.0f, 4.0f, 10.0f, 120.0f, 6.0f, 0.0f};
  bool compressor_enabled = false;
  bool bypassed = true;
};

// Names the first setting that failed.
struct TrackEffectsError {
  const char* setting = "";
};
// "invalid track effects setting: {}".
std::string to_string(const TrackEffectsError& error);

// Checks the fields in record order; the first failure is returned.
base_core::expected<void, TrackEffectsError> validate_track_effects(const TrackEffects& settings);

struct SmoothedParam {
  float current = 0.0f;
  float target = 0.0f;
  float coefficient = 1.0f;
};

class TrackEffectsProcessor {
public:
  // Refuses bad settings by name, and a rate outside 8000..384000 Hz as "sample rate".
  static base_core::expected<TrackEffectsProcessor, TrackEffectsError> create(float sample_rate,
                                                                               const TrackEffects& settings);
  // Refused settings leave the processor playing as before; equal settings change nothing.
  base_core::expected<void, TrackEffectsError> update(const TrackEffects& settings) noexcept;
  // Clears filter and dynamics state and jumps every glide to its target.
  void reset() noexcept;
  std::pair<float, float> process(float left, float right) noexcept;

  bool idle() const { return idle_; }
  const TrackEffects& settings() const { return settings_; }
  float wet() const { return wet_.current; }
  float eq_gain_db(int band) const { return eq_gains_[band].current; }

private:
  TrackEffectsProcessor() = default;
  void smooth_block() noexcept;

  EqFilter filters_[3];            // low shelf, peaking band, high shelf
  SmoothedParam compressor_[6];    // threshold, ratio, attack, release, knee, makeup
  std::uint64_t countdown_ = 0;
  float block_decay_ = 0.0f;  // (1 - smoothing coefficient)^16
  float sample_rate_ = 48000.0f;
  SmoothedParam eq_gains_[3];
  CompressorCore core_;
  SmoothedParam enable_;
  SmoothedParam wet_;
  TrackEffects settings_;
  bool idle_ = true;
};

}  // namespace fx_core
