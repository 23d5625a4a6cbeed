/*
 * Designs second-order filter coefficients with the audio EQ cookbook formulas. Each design first
 * derives its shared terms from clamped inputs, then fills in six raw coefficients and divides
 * them by a0. The work is done in double, and the f32 variants narrow only the finished result. An
 * input that is not finite yields default-constructed coefficients.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx_core/biquad.hpp"

namespace fx_core {
namespace {

struct Prepared {
  double cos_w;
  double alpha;
  double a;  // 10^(gain/40) for the gain kinds
};

bool prepare(double frequency, double sample_rate, double q, Prepared& p) {
  if (!std::isfinite(frequency) || !std::isfinite(sample_rate) || !std::isfinite(q)) return false;
  const double fs = std::max(sample_rate, 1.0);
  // Staying above zero and below half the sample rate keeps sin(w), and with it alpha, positive.
  const double f = std::clamp(frequency, std::max(1e-6 * fs, 1e-4), 0.499 * fs);
  const double w = 2.0 * std::numbers::pi * f / fs;
  p.cos_w = std::cos(w);
  p.alpha = std::sin(w) / (2.0 * std::clamp(q, 1e-4, 1e4));
  return true;
}

bool prepare_gain(double frequency, double gain_db, double sample_rate, double q, Prepared& p) {
  if (!std::isfinite(gain_db) || !prepare(frequency, sample_rate, q, p)) return false;
  // The divisor is 40, not 20, because the gain designs reach a * a at full effect: 6 dB gives a
  // of about 1.41 and a gain of about 2.
  p.a = std::pow(10.0, std::clamp(gain_db, -120.0, 120.0) / 40.0);
  return true;
}

// Dividing by a0 makes the leading feedback coefficient 1, so it need not be stored.
BiquadCoefficients normalized(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

BiquadCoefficientsF32 narrow(const BiquadCoefficients& c) {
  return {static_cast<float>(c.b0), static_cast<float>(c.b1), static_cast<float>(c.b2), static_cast<float>(c.a1),
          static_cast<float>(c.a2)};
}

}  // namespace

BiquadCoefficients design_peaking(double frequency_hz, double gain_db, double sample_rate, double q) noexcept {
  Prepared p{};
  if (!prepare_gain(frequency_hz, gain_db, sample_rate, q, p)) return {};
  // At 0 dB a is 1 and numerator equals denominator, so the filter has no effect; at the centre
  // frequency the gain is a * a.
  return normalized(1 + p.alpha * p.a, -2 * p.cos_w, 1 - p.alpha * p.a, 1 + p.alpha / p.a, -2 * p.cos_w,
                    1 - p.alpha / p.a);
}

BiquadCoefficients design_low_shelf(double frequency_hz, double gain_db, double sample_rate, double q) noexcept {
  Prepared p{};
  if (!prepare_gain(frequency_hz, gain_db, sample_rate, q, p)) return {};
  // The gain works out to a * a at 0 Hz and 1 at half the sample rate. The term s sets how steep
  // the transition between them is.
  const double a = p.a, c = p.cos_w, s = 2 * std::sqrt(a) * p.alpha;
  return normalized(a * ((a + 1) - (a - 1) * c + s), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - s),
                    (a + 1) + (a - 1) * c + s, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - s);
}

BiquadCoefficients design_high_shelf(double frequency_hz, double gain_db, double sample_rate, double q) noexcept {
  Prepared p{};
  if (!prepare_gain(frequency_hz, gain_db, sample_rate, q, p)) return {};
  const double a = p.a, c = p.cos_w, s = 2 * std::sqrt(a) * p.alpha;
  // The low shelf with the sign of each cosine term flipped, which swaps the two ends: gain 1 at 0
  // Hz and a * a at half the sample rate.
  return normalized(a * ((a + 1) + (a - 1) * c + s), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - s),
                    (a + 1) - (a - 1) * c + s, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - s);
}

BiquadCoefficients design_low_pass(double frequency_hz, double sample_rate, double q) noexcept {
  Prepared p{};
  if (!prepare(frequency_hz, sample_rate, q, p)) return {};
  const double c = p.cos_w;
  // The numerator sums to 2 * (1 - c), as does the denominator, so gain at 0 Hz is 1; with
  // alternating signs it cancels, giving zero at half the sample rate.
  return normalized((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + p.alpha, -2 * c, 1 - p.alpha);
}

BiquadCoefficients design_high_pass(double frequency_hz, double sample_rate, double q) noexcept {
  Prepared p{};
  if (!prepare(frequency_hz, sample_rate, q, p)) return {};
  const double c = p.cos_w;
  // Here the numerator sums to zero, which blocks a constant offset, while gain at half the sample
  // rate is 1.
  return normalized((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + p.alpha, -2 * c, 1 - p.alpha);
}

BiquadCoefficientsF32 design_low_shelf_f32(float frequency_hz, float gain_db, float sample_rate, float q) noexcept {
  return narrow(design_low_shelf(frequency_hz, gain_db, sample_rate, q));
}
BiquadCoefficientsF32 design_peaking_f32(float frequency_hz, float gain_db, float sample_rate, float q) noexcept {
  return narrow(design_peaking(frequency_hz, gain_db, sample_rate, q));
}
BiquadCoefficientsF32 design_high_shelf_f32(float frequency_hz, float gain_db, float sample_rate, float q) noexcept {
  return narrow(design_high_shelf(frequency_hz, gain_db, sample_rate, q));
}
BiquadCoefficientsF32 design_high_pass_f32(float frequency_hz, float sample_rate, float q) noexcept {
  return narrow(design_high_pass(frequency_hz, sample_rate, q));
}

// The two pass kinds ignore gain_db.
BiquadCoefficients build_eq_biquad(const EqFilterParams& params, double sample_rate) noexcept {
  switch (params.kind) {
    case BiquadKind::Peaking:
      return design_peaking(params.frequency_hz, params.gain_db, sample_rate, params.q);
    case BiquadKind::LowShelf:
      return design_low_shelf(params.frequency_hz, params.gain_db, sample_rate, params.q);
    case BiquadKind::HighShelf:
      return design_high_shelf(params.frequency_hz, params.gain_db, sample_rate, params.q);
    case BiquadKind::LowPass:
      return design_low_pass(params.frequency_hz, sample_rate, params.q);
    case BiquadKind::HighPass:
      return design_high_pass(params.frequency_hz, sample_rate, params.q);
  }
  // Reached only when kind holds a value outside the cases above.
  return {};
}

}  // namespace fx_core
