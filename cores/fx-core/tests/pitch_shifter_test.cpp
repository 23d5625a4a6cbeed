/*
 * Tests the pitch shifter's window length, its semitone setting and its output. The setting gives
 * a ratio and from it a per-sample increment; an increment of zero means the input passes through,
 * clamped but not delayed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "fx_core/pitch_shifter.hpp"

namespace fx_core {
namespace {

TEST(PitchShifter, WindowFollowsTheRate) {
  struct Case {
    float rate;
    std::uint64_t window;
  };
  // The window is 60 ms, so 48000 * 0.06 = 2880, with at most 4096 samples. A rate of 4000 is
  // treated as 8000 and NaN as 48000.
  for (const Case& c : {Case{8000, 480}, Case{48000, 2880}, Case{384000, 4096}, Case{4000, 480}, Case{NAN, 2880}}) {
    EXPECT_EQ(PitchShifter(c.rate).window(), c.window) << c.rate;
  }
}

TEST(PitchShifter, NoShiftPassesTheClampedInputWithoutDelay) {
  PitchShifter s(48000.0f);
  s.set_semitones(0.0005f);  // below the step: still no shift
  EXPECT_EQ(s.increment(), 0.0f);
  for (int i = 0; i < 10000; ++i) {
    const float x = std::sin(0.01f * static_cast<float>(i)) * 1.3f;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(s.process(x)), std::bit_cast<std::uint32_t>(std::clamp(x, -1.0f, 1.0f)));
  }
}

TEST(PitchShifter, ShiftIsClampedToTwoOctaves) {
  PitchShifter s(48000.0f);
  s.set_semitones(30.0f);
  EXPECT_EQ(s.semitones(), 24.0f);
  EXPECT_EQ(s.ratio(), 4.0f);
  // 24 semitones give ratio 4, and the increment is (4 - 1) / window.
  EXPECT_FLOAT_EQ(s.increment(), 3.0f / 2880.0f);
  s.set_semitones(NAN);
  EXPECT_EQ(s.semitones(), 0.0f);
  EXPECT_EQ(s.increment(), 0.0f);
}

TEST(PitchShifter, LoudInputIsClampedBeforeTheDelayLine) {
  PitchShifter s(8000.0f);
  s.set_semitones(-5.0f);
  float loudest = 0.0f;
  for (int i = 0; i < 8000; ++i) loudest = std::max(loudest, std::fabs(s.process(i % 2 ? 8.0f : -8.0f)));
  EXPECT_LE(loudest, 1.0f);
  EXPECT_GT(loudest, 0.5f);
}

}  // namespace
}  // namespace fx_core
