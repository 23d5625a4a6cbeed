/*
 * Holds a finite, ordered interval and converts float values to positions along it and back.
 * new_checked admits the bounds and stores the span that the later arithmetic divides by or scales
 * with. Results at an edge come back as the stored float bounds, and set_if_changed_f32 writes
 * such a result into a caller's variable.
 */
#include "wenlo_kit/components/numeric_range.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace wenlo_kit {

std::optional<Range> Range::new_checked(float min, float max) {
  if (!std::isfinite(min) || !std::isfinite(max) || max < min) return std::nullopt;
  const double span = static_cast<double>(max) - static_cast<double>(min);
  if (!std::isfinite(span)) return std::nullopt;
  Range r;
  r.min_ = min;
  r.max_ = max;
  r.span_ = span;
  r.min_f32_ = min;
  r.max_f32_ = max;
  return r;
}

double Range::clamp(float x) const {
  // NaN goes to 0 or the nearest bound: a range of 5 to 10 gives 5.
  if (std::isnan(x)) return std::clamp(0.0, min_, max_);
  if (std::isinf(x)) return x > 0 ? max_ : min_;
  return std::clamp(static_cast<double>(x), min_, max_);
}

std::optional<float> Range::clamp_checked(float x) const {
  if (!std::isfinite(x)) return std::nullopt;
  if (static_cast<double>(x) < min_) return min_f32_;
  if (static_cast<double>(x) > max_) return max_f32_;
  return x;
}

float Range::fraction_of(float x) const {
  if (span_ == 0) return 0.0f;
  return static_cast<float>(std::clamp((clamp(x) - min_) / span_, 0.0, 1.0));
}

float Range::zero_fraction() const {
  // Without zero strictly inside, the answer is the middle. A range of -10 to 30 gives 0.25.
  if (!(min_ < 0 && 0 < max_)) return 0.5f;
  if (span_ == 0) return 0.0f;
  return static_cast<float>(std::clamp((0 - min_) / span_, 0.0, 1.0));
}

std::optional<float> Range::value_at_fraction(double f) const {
  if (!std::isfinite(f)) return std::nullopt;
  if (f <= 0) return min_f32_;
  if (f >= 1) return max_f32_;
  return clamp_checked(static_cast<float>(f * span_ + min_));
}

std::optional<float> Range::step_drag(float x, double delta) const {
  if (delta == 0 || !std::isfinite(delta) || span_ == 0) return std::nullopt;
  // delta is a share of the span: x 5 with delta 0.1 on 0 to 20 gives 7.
  const double n = clamp(x) + delta * span_;
  if (n <= min_) return min_f32_;
  if (n >= max_) return max_f32_;
  const float r = static_cast<float>(n);
  if (!std::isfinite(r)) return std::nullopt;
  return std::clamp(r, min_f32_, max_f32_);
}

bool set_if_changed_f32(float& slot, std::optional<float> candidate) {
  if (!candidate || !std::isfinite(*candidate)) return false;
  // Comparing bits lets -0.0 replace 0.0, which == would treat as equal.
  if (std::bit_cast<std::uint32_t>(slot) == std::bit_cast<std::uint32_t>(*candidate)) return false;
  slot = *candidate;
  return true;
}

}  // namespace wenlo_kit
