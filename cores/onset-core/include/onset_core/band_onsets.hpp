#pragma once
// Adaptive peak picking in one onset series and refinement of an onset frame to a sample time.
#include <cstdint>
#include <span>
#include <vector>

#include "base_core/cancel_token.hpp"

namespace onset_core {

struct BandOnset {
  std::uint64_t frame = 0;
  float value = 0.0f;
  float strength = 0.0f;  // 0.28..0.98
};

// Peaks of the series above its adaptive threshold, at least gap_ms apart, ascending by frame.
// Within retrigger_ms of the last onset a peak also needs retrigger_ratio of its value. A cancelled
// token stops the picking (what was picked so far comes back).
std::vector<BandOnset> pick_band_onsets(std::span<const float> series, std::uint32_t sample_rate, std::uint64_t gap_ms,
                                        float sensitivity, float factor, float delta, std::uint64_t retrigger_ms = 0,
                                        float retrigger_ratio = 0.0f, const base_core::CancelToken* cancel = nullptr);
// The first sample of the frame that reaches 18 % of the way from the level the stroke rose from
// (the quietest moment before the frame's peak, silence for a lone stroke) to that peak; the
// frame's start when none does.
std::uint64_t onset_sample(std::span<const float> samples, std::uint64_t frame);
// onset_sample's time in ms, counted from sample `origin` (0 for samples before it).
std::uint64_t onset_time_ms(std::span<const float> samples, std::uint64_t frame, std::uint32_t sample_rate,
                            std::uint64_t origin = 0);

}  // namespace onset_core
