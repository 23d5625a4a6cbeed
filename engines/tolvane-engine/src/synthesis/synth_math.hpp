#pragma once
// Arithmetic shared by the drum and click recipes: exact ceiling conversions and the phase step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace tolvane_engine::synthesis {

inline std::uint32_t effective_rate(std::uint32_t rate) { return rate == 0 ? 44100 : rate; }

// ceil(ms × rate / 1000) in integers, saturating.
inline std::uint64_t ceil_frames(std::uint64_t ms, std::uint32_t rate) {
  const unsigned __int128 frames = (static_cast<unsigned __int128>(ms) * rate + 999) / 1000;
  return frames > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                            : static_cast<std::uint64_t>(frames);
}

// One sample's phase advance for `hz`, capped at 0.44 × rate (NaN counts as the cap), at least 1 Hz.
inline float phase_step(float hz, float rate) {
  const float cap = 0.44f * rate;
  const float f = std::isnan(hz) ? cap : std::max(std::min(hz, cap), 1.0f);
  return f * 2.0f * std::numbers::pi_v<float> / rate;
}

}  // namespace tolvane_engine::synthesis
