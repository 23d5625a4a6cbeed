#pragma once
// Numeric conversions with defined results for every input.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace base_core {

// Float to integer that saturates at the target's range; NaN gives 0 (never undefined behaviour).
template <class Int, class Float>
  requires std::is_integral_v<Int> && std::is_floating_point_v<Float>
constexpr Int saturating_cast(Float value) {
  if (std::isnan(value)) return 0;
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  if (value <= static_cast<Float>(lo)) return lo;
  // static_cast<Float>(hi) may round up to 2^N, which itself does not fit.
  if (value >= static_cast<Float>(hi)) return hi;
  return static_cast<Int>(value);
}

// Rounds halves away from zero, then saturates.
template <class Int, class Float>
constexpr Int round_saturating(Float value) {
  return saturating_cast<Int>(std::round(value));
}

// Clamp that passes NaN through, as the score model expects of its own clamps.
template <class Float>
constexpr Float clamp_propagating_nan(Float value, Float lo, Float hi) {
  if (std::isnan(value)) return value;
  return value < lo ? lo : (value > hi ? hi : value);
}

// The value, or 0 for NaN and the infinities: what a sample or gain path keeps of a bad value.
inline float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }
// The value where finite and not negative, else 0: a size or an amount that cannot go below 0.
inline float finite_non_negative_or_zero(float value) { return !std::isfinite(value) || value < 0.0f ? 0.0f : value; }

// max/min that ignore a NaN operand (fmax/fmin semantics).
template <class Float>
constexpr Float max_ignoring_nan(Float a, Float b) { return std::fmax(a, b); }
template <class Float>
constexpr Float min_ignoring_nan(Float a, Float b) { return std::fmin(a, b); }

template <class Int>
constexpr Int saturating_add(Int a, Int b) {
  Int out{};
  if (__builtin_add_overflow(a, b, &out)) return (b < 0) ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
  return out;
}

template <class Int>
constexpr Int saturating_sub(Int a, Int b) {
  Int out{};
  if (__builtin_sub_overflow(a, b, &out)) return (b > 0) ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
  return out;
}

template <class Int>
constexpr std::optional<Int> checked_add(Int a, Int b) {
  Int out{};
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

template <class Int>
constexpr std::optional<Int> checked_mul(Int a, Int b) {
  Int out{};
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

}  // namespace base_core
