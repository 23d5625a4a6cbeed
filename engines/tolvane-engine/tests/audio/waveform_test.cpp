/*
 * Pins the arithmetic that turns audio into a drawable waveform: a duration gives a target point
 * count, a buffer is reduced to spans of minimum, maximum and RMS, and those points are merged
 * into coarser levels. Buffers and points are built by hand, so the expected values can be worked
 * out on paper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/audio/waveform.hpp"

namespace tolvane_engine {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;

TEST(Waveform, PointTargetFollowsTheDuration) {
  struct Case {
    std::uint64_t duration_ms;
    std::uint64_t expected;
  };
  // One point per 18 ms, held between 1024 and 24576: 180000 / 18 is 10000, 10000 ms would give
  // 556 and is raised, 600000 ms would give 33334 and is capped. The last case is 2000.5 points
  // and becomes 2001.
  const Case cases[] = {{180000, 10000}, {10000, 1024}, {600000, 24576}, {0, 1024}, {18 * 2000 + 9, 2001}};
  for (const Case& c : cases) EXPECT_EQ(waveform_point_target(c.duration_ms), c.expected) << c.duration_ms;
}

TEST(Waveform, OneSecondOfStereoAtTheMinimumTarget) {
  const AudioBuffer stereo{ChannelLayout::stereo(), std::vector<float>(2 * 44100, 0.25f), 44100, false};
  const auto points = compute_waveform_points(stereo, 1024);
  ASSERT_EQ(points.size(), 1003u);  // 44 samples a point, the last one 12
  // 44 samples at 44100 Hz last 0.998 ms, so offsets are rounded, not cut to 0.
  EXPECT_EQ(points[1].offset_ms, 1u);
  EXPECT_EQ(points.back().offset_ms, 1000u);  // 44088 samples in: 999.7 ms
  EXPECT_FLOAT_EQ(points.back().rms, 0.25f);
  const auto levels = build_waveform_levels(points);
  ASSERT_FALSE(levels.empty());
  // The levels are built from points alone, so the spacing follows the rounded offsets: 1 ms, not
  // 0.998.
  EXPECT_FLOAT_EQ(levels[0].ms_per_point, 1.0f);
}

TEST(Waveform, SpanValuesStartFromFullScale) {
  struct Case {
    std::vector<float> samples;
    float min, max, rms;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The minimum starts at 1 and the maximum at -1, so a span wholly above 1 still reports a
  // minimum of 1. A NaN sample leaves both extremes alone but carries through to the RMS.
  const std::vector<Case> cases = {
      {{1.5f, 1.5f}, 1.0f, 1.5f, 1.5f},
      {{-1.5f, -1.5f}, -1.5f, -1.0f, 1.5f},
      {{0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
      {{0.5f, nan, -0.25f}, -0.25f, 0.5f, nan},
  };
  for (const Case& c : cases) {
    const AudioBuffer mono{ChannelLayout::mono(), c.samples, 1000, false};
    const auto points = compute_waveform_points(mono, 1);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].min, c.min);
    EXPECT_EQ(points[0].max, c.max);
    // NaN never equals itself, so an equality check could not pass here.
    if (std::isnan(c.rms)) {
      EXPECT_TRUE(std::isnan(points[0].rms));
    } else {
      EXPECT_FLOAT_EQ(points[0].rms, c.rms);
    }
  }
}

TEST(Waveform, EmptyAndRatelessBuffers) {
  EXPECT_TRUE(compute_waveform_points(AudioBuffer{ChannelLayout::stereo(), {}, 44100, false}, 1024).empty());
  EXPECT_TRUE(build_waveform_levels({}).empty());
  const auto rateless = compute_waveform_points(AudioBuffer{ChannelLayout::mono(), {0.1f, 0.2f}, 0, false}, 2);
  ASSERT_EQ(rateless.size(), 2u);
  EXPECT_EQ(rateless[0].offset_ms, 0u);
  // With a rate of 0 the first offset stays 0 and later ones saturate.
  EXPECT_EQ(rateless[1].offset_ms, UINT64_MAX);
}

TEST(Waveform, LevelPyramid) {
  struct Case {
    std::size_t base;
    std::vector<std::size_t> sizes;
  };
  // Each level halves the one before, rounding up, and halving stops at 256 points or fewer: 257
  // is still halved, to 129.
  const std::vector<Case> cases = {
      {1024, {1024, 512, 256}},
      {24576, {24576, 12288, 6144, 3072, 1536, 768, 384, 192}},
      {1025, {1025, 513, 257, 129}},
      {1, {1}},
  };
  for (const Case& c : cases) {
    std::vector<WaveformPoint> points(c.base);
    for (std::size_t i = 0; i < c.base; ++i) points[i].offset_ms = 18 * i;
    const auto levels = build_waveform_levels(points);
    ASSERT_EQ(levels.size(), c.sizes.size()) << c.base;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      EXPECT_EQ(levels[k].points.size(), c.sizes[k]) << c.base;
      EXPECT_EQ(levels[k].samples_per_point, std::uint64_t{1} << k) << c.base;
      // A single point has no neighbour to measure a gap from, so its spacing is 1 ms.
      EXPECT_FLOAT_EQ(levels[k].ms_per_point, c.base == 1 ? 1.0f : 18.0f * static_cast<float>(1u << k)) << c.base;
    }
  }
}

TEST(Waveform, MergeTakesExtremesAndPowerMean) {
  const std::vector<WaveformPoint> points = {{0, -0.2f, 0.3f, 0.3f}, {18, -0.5f, 0.1f, 0.4f}, {36, 0.0f, 0.0f, 0.0f}};
  const auto merged = merge_waveform_points(points, 2);
  ASSERT_EQ(merged.size(), 2u);
  // RMS values merge through their squares: (0.09 + 0.16) / 2 is 0.125, whose root is 0.3536,
  // where a plain mean would give 0.35.
  EXPECT_EQ(merged[0], (WaveformPoint{0, -0.5f, 0.3f, std::sqrt((0.09f + 0.16f) / 2.0f)}));
  EXPECT_NEAR(merged[0].rms, 0.353553f, 1e-6);
  // The odd point left over forms its own group and keeps its offset.
  EXPECT_EQ(merged[1].offset_ms, 36u);
}

}  // namespace
}  // namespace tolvane_engine
