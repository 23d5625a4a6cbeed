#pragma once
// Second-order filter sections: five designers in f64 (peaking, shelves, low- and high-pass), f32 wrappers
// for the master chain and track strips, and the stereo f64 EQ filter of a track.
#include <cstdint>

namespace fx_core {

enum class BiquadKind : std::uint8_t { Peaking = 0, LowShelf = 1, HighShelf = 2, LowPass = 3, HighPass = 4 };

// b0, b1, b2, a1, a2, already divided by a0; the default is the identity section.
template <class F>
struct BiquadSection {
  F b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  friend bool operator==(const BiquadSection&, const BiquadSection&) = default;
};
using BiquadCoefficients = BiquadSection<double>;
using BiquadCoefficientsF32 = BiquadSection<float>;

// Each returns the identity section for a non-finite frequency, rate, Q or (gain kinds) gain.
BiquadCoefficients design_peaking(double frequency_hz, double gain_db, double sample_rate, double q) noexcept;
BiquadCoefficients design_low_shelf(double frequency_hz, double gain_db, double sample_rate, double q) noexcept;
BiquadCoefficients design_high_shelf(double frequency_hz, double gain_db, double sample_rate, double q) noexcept;
BiquadCoefficients design_low_pass(double frequency_hz, double sample_rate, double q) noexcept;
BiquadCoefficients design_high_pass(double frequency_hz, double sample_rate, double q) noexcept;

BiquadCoefficientsF32 design_low_shelf_f32(float frequency_hz, float gain_db, float sample_rate, float q) noexcept;
BiquadCoefficientsF32 design_peaking_f32(float frequency_hz, float gain_db, float sample_rate, float q) noexcept;
BiquadCoefficientsF32 design_high_shelf_f32(float frequency_hz, float gain_db, float sample_rate, float q) noexcept;
BiquadCoefficientsF32 design_high_pass_f32(float frequency_hz, float sample_rate, float q) noexcept;

struct EqFilterParams {
  double frequency_hz = 1000.0;
  double gain_db = 0.0;
  double q = 0.707;
  BiquadKind kind = BiquadKind::Peaking;
};

// The designer of the params' kind.
BiquadCoefficients build_eq_biquad(const EqFilterParams& params, double sample_rate) noexcept;

// Direct Form I memory of one channel.
template <class F>
struct BiquadState {
  F x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  F step(const BiquadSection<F>& c, F x) noexcept {
    const F y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct EqFilter {
  BiquadState<double> left;
  BiquadState<double> right;
  double sample_rate = 48000.0;
  BiquadCoefficients coefficients;
  EqFilterParams params;  // as clamped for the stored rate
};

// Rate 8000..384000 (non-finite 48000); frequency 20..0.45 rate (non-finite 1000), gain
// -24..24 dB (non-finite 0), Q 0.1..24 (non-finite 0.707); state cleared.
EqFilter new_filter(float sample_rate, const EqFilterParams& params) noexcept;
// Clamps as new_filter against the stored rate; redesigns only when a parameter changed and
// keeps the state, so the sound changes without a click of reset.
void update_filter(EqFilter& filter, const EqFilterParams& params) noexcept;

}  // namespace fx_core
