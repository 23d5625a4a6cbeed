/*
 * Tests the reverb through its output and its count of nonzero stored samples. They cover a reset
 * to exact silence, the clamping of decay and damping, the effect of decay on the tail's energy,
 * and an oversized pre-delay.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fx_core/reverb.hpp"

namespace fx_core {
namespace {

TEST(Reverb, ResetReturnsToExactSilence) {
  DattorroReverb reverb(48000.0f);
  // Impulses in one input and a constant in the other leave plenty of signal stored for the reset
  // to clear.
  for (int i = 0; i < 4800; ++i) reverb.process_frame(i % 100 == 0 ? 1.0f : 0.0f, 0.3f);
  EXPECT_GT(reverb.nonzero_samples(), 0u);
  reverb.reset();
  EXPECT_EQ(reverb.nonzero_samples(), 0u);
  for (int i = 0; i < 48000; ++i) {
    const auto [l, r] = reverb.process_frame(0.0f, 0.0f);
    ASSERT_EQ(l, 0.0f);
    ASSERT_EQ(r, 0.0f);
  }
  EXPECT_EQ(reverb.nonzero_samples(), 0u);
}

TEST(Reverb, DecayAndDampingAreClampedAndNonFiniteIgnored) {
  DattorroReverb reverb(44100.0f);
  reverb.set_decay(1.5f);
  EXPECT_EQ(reverb.decay(), 0.999f);
  reverb.set_decay(NAN);
  EXPECT_EQ(reverb.decay(), 0.999f);
  reverb.set_damping(0.999f);
  const float coefficient = reverb.damping_coefficient();
  // This is the one-pole low-pass formula for 1509.5 Hz at this rate, about 0.1935.
  EXPECT_NEAR(coefficient, 1.0f - std::exp(-2.0f * 3.14159265f * 1509.5f / 44100.0f), 1e-5f);
  reverb.set_damping(NAN);
  EXPECT_EQ(reverb.damping(), 0.999f);
  EXPECT_EQ(reverb.damping_coefficient(), coefficient);
}

TEST(Reverb, DecayGovernsHowLongTheTailRings) {
  // Energy of the second second after an impulse: without recirculation only the allpass tails
  // remain; at decay 0.9 the loop keeps ringing far louder.
  auto tail_energy = [](float decay) {
    DattorroReverb reverb(48000.0f);
    reverb.set_decay(decay);
    reverb.process_frame(1.0f, 1.0f);
    double energy = 0.0;
    for (int i = 1; i < 96000; ++i) {
      const auto [l, r] = reverb.process_frame(0.0f, 0.0f);
      // The first second is left out so that the early output common to both decays does not hide
      // the difference in the tail.
      if (i > 48000) energy += static_cast<double>(l) * l + static_cast<double>(r) * r;
      EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
    return energy;
  };
  const double dry = tail_energy(0.0f);
  const double ringing = tail_energy(0.9f);
  EXPECT_GT(ringing, 100.0 * dry) << dry << " vs " << ringing;
}

TEST(Reverb, PreDelayBeyondItsBufferIsCutToTheBuffer) {
  DattorroReverb reverb(48000.0f);
  // At 48000 Hz this asks for 48 billion samples of delay.
  reverb.set_pre_delay_ms(1e9f);
  // Three lengths run well past the point where the first input leaves the pre-delay.
  for (std::uint64_t i = 0; i < 3 * reverb.pre_delay_length(); ++i) {
    const auto [l, r] = reverb.process_frame(1.0f, 1.0f);
    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
  }
}

}  // namespace
}  // namespace fx_core
