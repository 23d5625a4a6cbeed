/*
 * Tests the folding of source frames to stereo, the refusal of unusable sources and the length of
 * the prepared output. The cases go through prepared_source_frame, check_playback_source and
 * prepare_playback_frames, covering both the plain copy at equal rates and the path through the
 * resampler.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "resample_core/playback_frames.hpp"

namespace resample_core {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;

TEST(PlaybackFrames, SourceFrameOfEveryLayout) {
  struct Case {
    const char* name;
    AudioBuffer buffer;
    std::uint64_t frame;
    float left;
    float right;
  };
  // Expected values follow the even and odd averages: four channels give (0.2 + 0.6) / 2 = 0.4 and
  // (0.4 + 0.8) / 2 = 0.6. In the three-channel planar case frame 1 reads 0.2, 0.4 and 0.6, so
  // left is 0.4 and right is the single odd channel.
  const Case cases[] = {
      {"mono", {ChannelLayout::mono(), {0.1f, 0.2f}, 8000, false}, 1, 0.2f, 0.2f},
      {"one channel", {ChannelLayout::channels(1), {0.1f, 0.3f}, 8000, false}, 1, 0.3f, 0.3f},
      {"stereo interleaved", {ChannelLayout::stereo(), {0.1f, 0.2f, 0.3f, 0.4f}, 8000, false}, 1, 0.3f, 0.4f},
      {"stereo planar", {ChannelLayout::stereo(), {0.1f, 0.2f, 0.3f, 0.4f}, 8000, true}, 1, 0.2f, 0.4f},
      {"four interleaved", {ChannelLayout::channels(4), {0.2f, 0.4f, 0.6f, 0.8f}, 8000, false}, 0, 0.4f, 0.6f},
      {"three planar", {ChannelLayout::channels(3), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 8000, true}, 1, 0.4f, 0.4f},
  };
  for (const Case& c : cases) {
    const auto [l, r] = prepared_source_frame(c.buffer, c.frame);
    EXPECT_FLOAT_EQ(l, c.left) << c.name;
    EXPECT_FLOAT_EQ(r, c.right) << c.name;
  }
}

TEST(PlaybackFrames, RefusesRateZeroAndNoChannels) {
  auto zero_rate = prepare_playback_frames({ChannelLayout::mono(), {0.0f}, 0, false}, 48000);
  ASSERT_FALSE(zero_rate);
  EXPECT_EQ(zero_rate.error().to_string(), "unsupported sample rate: 0");
  auto no_channels = prepare_playback_frames({ChannelLayout::channels(0), {}, 48000, false}, 48000);
  ASSERT_FALSE(no_channels);
  EXPECT_EQ(no_channels.error().to_string(), "unsupported channel layout: playback needs at least one source channel");
  // A buffer without samples is accepted; only its rate and channel count matter to this check.
  EXPECT_TRUE(check_playback_source({ChannelLayout::stereo(), {}, 44100, true}));
}

TEST(PlaybackFrames, EqualRatesCopyAndOtherRatesConvertToTheRoundedUpLength) {
  AudioBuffer mono{ChannelLayout::mono(), std::vector<float>(44100), 44100, false};
  for (std::size_t i = 0; i < mono.samples.size(); ++i) mono.samples[i] = std::sin(0.02f * static_cast<float>(i));

  auto same = prepare_playback_frames(mono, 44100);
  ASSERT_TRUE(same);
  // Exact comparison is right here, since equal rates bypass the filter and each mono sample is
  // copied to both sides.
  EXPECT_EQ(same->left, mono.samples);
  EXPECT_EQ(same->right, mono.samples);

  auto up = prepare_playback_frames(mono, 48000);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->left.size(), 48000u);
  // Holds only while the resampler appends no more than the reserved length; one extra frame would
  // make the vector grow.
  EXPECT_EQ(up->left.capacity(), 48000u) << "reserved exactly once";
  EXPECT_EQ(up->left, up->right);

  // 3 frames at 48000 to 44100: ceil(3 x 44100 / 48000) = 3.
  auto down = prepare_playback_frames({ChannelLayout::stereo(), std::vector<float>(6, 0.5f), 48000, false}, 44100);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->left.size(), 3u);
  auto to_one = prepare_playback_frames({ChannelLayout::mono(), std::vector<float>(8000), 8000, false}, 0);
  // 8000 frames at 8000 Hz round to one frame at 1 Hz. It is centred on input frame 0 and needs
  // input up to frame 128, so the first chunk is enough and no flush is involved.
  ASSERT_TRUE(to_one) << to_one.error().to_string();
  EXPECT_EQ(to_one->left.size(), 1u) << "a target of 0 counts as 1 Hz";
}

}  // namespace
}  // namespace resample_core
