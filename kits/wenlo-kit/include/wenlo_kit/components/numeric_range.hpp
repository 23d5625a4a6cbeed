#pragma once
// A validated numeric range with the exact clamping rules the number field and the slider share.
#include <optional>

namespace wenlo_kit {

class Range {
public:
  // Absent when a bound is not finite, max < min, or the span overflows.
  static std::optional<Range> new_checked(float min, float max);

  double min() const { return min_; }
  double max() const { return max_; }
  double span() const { return span_; }
  float min_f32() const { return min_f32_; }
  float max_f32() const { return max_f32_; }

  // x clamped into the range; +inf gives max, -inf min, NaN counts as 0.
  double clamp(float x) const;
  // Absent for a non-finite x; otherwise x, or the bound it passed.
  std::optional<float> clamp_checked(float x) const;
  // Where x lies, 0..1 (0 for an empty span).
  float fraction_of(float x) const;
  // Where 0 lies when the range straddles it; 0.5 otherwise.
  float zero_fraction() const;
  // The value at fraction f; absent for a non-finite f.
  std::optional<float> value_at_fraction(double f) const;
  // x moved by delta spans; absent for a zero, non-finite delta or an empty span.
  std::optional<float> step_drag(float x, double delta) const;

private:
  Range() = default;
  double min_ = 0;
  double max_ = 0;
  double span_ = 0;
  float min_f32_ = 0;
  float max_f32_ = 0;
};

// Stores a finite candidate that differs from the slot bit for bit (so -0 replaces +0 and any
// value replaces a stored NaN); true when it stored.
bool set_if_changed_f32(float& slot, std::optional<float> candidate);

}  // namespace wenlo_kit
