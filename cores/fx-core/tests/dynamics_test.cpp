/*
 * Tests the compressor's static gain curve and parameter clamping, then the bus limiter built
 * around a ceiling. The curve is compared with values worked out by hand, while the limiter is run
 * on noise and on single frames to check its peak bound and its immediate reaction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fx_core/compressor.hpp"

namespace fx_core {
namespace {

TEST(Compressor, GainComputerWithHardAndSoftKnee) {
  // The level is 6 dB over the threshold and ratio 4 removes 1 - 1/4 of that: 6 * 0.75 = 4.5 dB.
  EXPECT_NEAR(compressor_gain_db(-14.0f, -20.0f, 0.0f, 4.0f), -4.5f, 1e-6f);
  // At the threshold the 6 dB knee is half entered: 0.75 * 3 * 3 / (2 * 6) = 0.5625 dB.
  EXPECT_NEAR(compressor_gain_db(-20.0f, -20.0f, 6.0f, 4.0f), -0.5625f, 1e-6f);
  EXPECT_EQ(compressor_gain_db(-30.0f, -20.0f, 6.0f, 4.0f), 0.0f);
  EXPECT_EQ(compressor_gain_db(0.0f, -20.0f, 0.0f, 1.0f), 0.0f) << "ratio 1 never reduces";
}

TEST(Compressor, ParametersAreClampedWithDefaultsForNonFinite) {
  CompressorCore core = make_compressor(48000.0f, {NAN, 250.0f, 0.0f, 10000.0f, INFINITY, NAN});
  EXPECT_EQ(core.params.threshold_db, -20.0f);
  EXPECT_EQ(core.params.ratio, 100.0f);
  EXPECT_EQ(core.params.attack_ms, 0.01f);
  EXPECT_EQ(core.params.release_ms, 5000.0f);
  EXPECT_EQ(core.params.knee_db, 6.0f);
  EXPECT_EQ(core.params.makeup_db, 0.0f);
  EXPECT_EQ(make_compressor(NAN, {}).sample_rate, 1000.0f);
}

TEST(BusDynamics, LimiterHoldsNoiseOfPeakTwoUnderTheCeiling) {
  BusDynamicsSettings s;
  s.ceiling = 0.5f;
  BusDynamics bus(48000.0f, s);
  // A fixed seed makes every run use the same noise.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
  float loudest = 0.0f;
  for (int i = 0; i < 48000; ++i) {
    const auto [l, r] = bus.process(noise(rng), noise(rng));
    loudest = std::max({loudest, std::fabs(l), std::fabs(r)});
  }
  EXPECT_LE(loudest, 0.5f);

  BusDynamics fresh(48000.0f, s);
  // The louder channel sets one gain for both, 0.5 / 2 = 0.25, so the right goes from -1 to -0.25
  // and the stereo balance is kept.
  const auto [l, r] = fresh.process(2.0f, -1.0f);
  EXPECT_FLOAT_EQ(fresh.limiter_gain(), 0.25f) << "reduction is instant";
  EXPECT_FLOAT_EQ(l, 0.5f);
  EXPECT_FLOAT_EQ(r, -0.25f);
}

TEST(BusDynamics, CeilingAndEnableFollowTheRecord) {
  BusDynamics bus(48000.0f);
  BusDynamicsSettings s;
  s.ceiling = 0.0f;
  bus.update(s);
  EXPECT_EQ(bus.ceiling(), 0.01f);
  s.ceiling = NAN;
  bus.update(s);
  EXPECT_EQ(bus.ceiling(), 0.95f);
  EXPECT_FALSE(bus.enabled());
  s.flags = 1;
  bus.update(s);
  EXPECT_TRUE(bus.enabled());
  const auto [l, r] = bus.process(NAN, 0.1f);
  EXPECT_EQ(l, 0.0f);
  EXPECT_TRUE(std::isfinite(r));
}

}  // namespace
}  // namespace fx_core
