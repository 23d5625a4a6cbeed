/*
 * Checks the biquad designs by evaluating their frequency response directly from the coefficients,
 * without running samples through them. Further tests cover extreme and non-finite inputs, then
 * the stateful filter, where a parameter update may replace the coefficients but must leave the
 * running history alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "fx_core/biquad.hpp"

namespace fx_core {
namespace {

// Evaluates the transfer function on the unit circle, with a0 taken as 1. Here z is the one-sample
// delay: it is 1 at DC, which leaves (b0 + b1 + b2) / (1 + a1 + a2), and -1 at half the rate.
double magnitude(const BiquadCoefficients& c, double frequency, double rate) {
  const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * frequency / rate);
  const std::complex<double> num = c.b0 + c.b1 * z + c.b2 * z * z;
  const std::complex<double> den = 1.0 + c.a1 * z + c.a2 * z * z;
  return std::abs(num / den);
}

TEST(Biquad, ResponseAtCentreDcAndNyquistMatchesTheDesign) {
  const double rate = 48000.0;
  const double f0 = 1000.0;
  const double q = 0.8;
  const double gain = 6.0;
  const double a = std::pow(10.0, gain / 40.0);  // amplitude at the shelf midpoint
  struct Case {
    const char* name;
    BiquadCoefficients c;
    double at_f0;
    double at_dc;
    double at_nyquist;
  };
  // With 6 dB, a is about 1.413 and a * a about 1.995, the full gain. A peak reaches all of it at
  // f0, a shelf half of it in dB, and the pass filters have magnitude q there, 0.8.
  const Case cases[] = {
      {"peaking", design_peaking(f0, gain, rate, q), a * a, 1.0, 1.0},
      {"low shelf", design_low_shelf(f0, gain, rate, q), a, a * a, 1.0},
      {"high shelf", design_high_shelf(f0, gain, rate, q), a, 1.0, a * a},
      {"low-pass", design_low_pass(f0, rate, q), q, 1.0, 0.0},
      {"high-pass", design_high_pass(f0, rate, q), q, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(magnitude(c.c, f0, rate), c.at_f0, 1e-9) << c.name;
    EXPECT_NEAR(magnitude(c.c, 0.0, rate), c.at_dc, 1e-9) << c.name;
    EXPECT_NEAR(magnitude(c.c, rate / 2.0, rate), c.at_nyquist, 1e-9) << c.name;
  }
}

TEST(Biquad, FlatAtZeroGainAndCappedAt120Db) {
  const BiquadCoefficients flat = design_peaking(1000.0, 0.0, 48000.0, 0.8);
  for (double f : {20.0, 1000.0, 15000.0}) EXPECT_NEAR(magnitude(flat, f, 48000.0), 1.0, 1e-12);
  EXPECT_EQ(design_peaking(1000.0, 500.0, 48000.0, 0.8), design_peaking(1000.0, 120.0, 48000.0, 0.8));
}

TEST(Biquad, NonFiniteInputsGiveTheIdentityButTheFilterSubstitutesDefaults) {
  const double nan = std::nan("");
  EXPECT_EQ(design_peaking(nan, 3.0, 48000.0, 1.0), BiquadCoefficients{});
  EXPECT_EQ(design_low_shelf(100.0, nan, 48000.0, 1.0), BiquadCoefficients{});
  EXPECT_EQ(design_high_pass(100.0, INFINITY, 1.0), BiquadCoefficients{});
  EXPECT_EQ(design_low_pass(100.0, 48000.0, nan), BiquadCoefficients{});

  // Each bad value falls back on its own, the rate included, so the filter still gets a usable
  // design.
  const EqFilter f = new_filter(NAN, {nan, nan, nan, BiquadKind::Peaking});
  EXPECT_EQ(f.sample_rate, 48000.0);
  EXPECT_EQ(f.params.frequency_hz, 1000.0);
  EXPECT_EQ(f.params.gain_db, 0.0);
  EXPECT_EQ(f.params.q, 0.707);
  // Above 0.45 of the rate the filter designs at 0.45 of the rate.
  EXPECT_EQ(new_filter(48000.0f, {30000.0, 3.0, 1.0, BiquadKind::HighShelf}).params.frequency_hz, 21600.0);
}

TEST(Biquad, UpdateWithEqualParametersKeepsCoefficientsAndState) {
  EqFilter f = new_filter(48000.0f, {1000.0, 6.0, 0.8, BiquadKind::Peaking});
  // Ten steps fill the history, so an update that cleared it would show in y1.
  for (int i = 0; i < 10; ++i) f.left.step(f.coefficients, 0.5);
  const EqFilter before = f;
  update_filter(f, {1000.0, 6.0, 0.8, BiquadKind::Peaking});
  EXPECT_EQ(f.coefficients, before.coefficients);
  EXPECT_EQ(f.left.y1, before.left.y1);
  update_filter(f, {1000.0, 3.0, 0.8, BiquadKind::Peaking});
  EXPECT_NE(f.coefficients, before.coefficients);
  EXPECT_EQ(f.left.y1, before.left.y1) << "a redesign keeps the state";
}

}  // namespace
}  // namespace fx_core
