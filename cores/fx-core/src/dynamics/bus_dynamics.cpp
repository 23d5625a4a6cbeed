/*
 * Runs a stereo signal through an optional compressor and then a limiter that is always in the
 * path. The constructor and update share one route for loading settings, and process carries the
 * compressor state and limiter gain from one frame to the next.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "fx_core/compressor.hpp"

namespace fx_core {
namespace {

using base_core::finite_or_zero;

}  // namespace

BusDynamics::BusDynamics(float base_sample_rate, const BusDynamicsSettings& settings)
    : base_sample_rate_(std::isfinite(base_sample_rate) && base_sample_rate > 0.0f ? base_sample_rate : 48000.0f) {
  core_ = make_compressor(base_sample_rate_, settings.compressor);
  update(settings);
}

void BusDynamics::update(const BusDynamicsSettings& s) noexcept {
  const bool on = (s.flags & 1u) != 0;
  if (on && enabled_) {
    // Already running, so only the parameters change and the current gain reduction carries on;
    // coming from off, the core is rebuilt instead.
    compressor_params(core_, s.compressor);
  } else if (on) {
    core_ = make_compressor(base_sample_rate_, s.compressor);
    enabled_ = true;
  } else {
    enabled_ = false;
  }
  ceiling_ = std::isfinite(s.ceiling) ? std::clamp(s.ceiling, 0.01f, 1.0f) : 0.95f;
  const float release = std::isfinite(s.limiter_release_ms) ? std::clamp(s.limiter_release_ms, 1.0f, 5000.0f) : 60.0f;
  // At 48000 Hz a 60 ms release spans 2880 frames, a step of about 0.00035 per frame.
  limiter_release_coefficient_ =
      static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(release) * base_sample_rate_ / 1000.0)));
}

std::pair<float, float> BusDynamics::process(float left, float right) noexcept {
  left = finite_or_zero(left);
  right = finite_or_zero(right);
  if (enabled_) {
    const float g = compressor_step(core_, left, right);
    left = finite_or_zero(left * g);
    right = finite_or_zero(right * g);
  }
  const float peak = std::max(std::fabs(left), std::fabs(right));
  limiter_gain_ = limiter_gain_step(limiter_gain_, ceiling_, peak, limiter_release_coefficient_);
  // The clamp catches rounding that leaves a product just above the ceiling.
  return {std::clamp(left * limiter_gain_, -ceiling_, ceiling_), std::clamp(right * limiter_gain_, -ceiling_, ceiling_)};
}

}  // namespace fx_core
