/*
 * Runs resample_prepared_sinc directly on synthetic signals and checks the frame count, the
 * timing, the channel folding and the error texts. Sources are longer than one 4096-frame chunk
 * where continuity matters, and the short-output cases probe when the closing flush takes place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "resample_core/resample.hpp"

namespace resample_core {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;

// Rounds up as prepare_playback_frames does, but in 64 bits, so frames * to has to fit; the inputs
// here are far below that.
std::uint64_t required_for(std::uint64_t frames, std::uint32_t from, std::uint32_t to) {
  return (frames * to + from - 1) / from;
}

TEST(PreparedSinc, MonoFeedsBothSidesWithTheExactCount) {
  AudioBuffer in{ChannelLayout::mono(), std::vector<float>(10000), 22050, false};
  for (std::size_t i = 0; i < in.samples.size(); ++i) in.samples[i] = std::sin(0.01f * static_cast<float>(i));
  std::vector<float> left, right;
  const std::uint64_t required = required_for(10000, 22050, 48000);
  // The exact length is about 21768.7 frames, which rounds up to 21769.
  ASSERT_EQ(required, 21769u);
  ASSERT_TRUE(resample_prepared_sinc(in, 48000, required, left, right).has_value());
  EXPECT_EQ(left.size(), required);
  EXPECT_EQ(left, right);
}

TEST(PreparedSinc, ImpulseKeepsItsPositionAcrossChunks) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    std::uint64_t frame;
  };
  // The impulses sit just after the first chunk boundary, on the last frame of the second chunk,
  // and near the start, where the kernel reaches into the leading silence. Their peaks are
  // expected at outputs 4463, 7525 and 22.
  const Case cases[] = {{44100, 48000, 4100}, {48000, 44100, 8191}, {22050, 48000, 10}};
  for (const Case& c : cases) {
    // Planar stereo: the right channel must come from the second block, not from odd samples.
    const std::uint64_t frames = 12000;
    AudioBuffer in{ChannelLayout::stereo(), std::vector<float>(2 * frames, 0.0f), c.from, true};
    in.samples[c.frame] = 1.0f;
    in.samples[frames + c.frame] = 0.25f;
    std::vector<float> left, right;
    ASSERT_TRUE(resample_prepared_sinc(in, c.to, required_for(frames, c.from, c.to), left, right).has_value());
    std::size_t peak = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
      if (std::fabs(left[i]) > std::fabs(left[peak])) peak = i;
    }
    EXPECT_EQ(peak, static_cast<std::size_t>(std::llround(static_cast<double>(c.frame) * c.to / c.from)));
    // Compared with the left peak rather than a fixed height, because the height depends on where
    // the impulse falls between output frames.
    EXPECT_NEAR(right[peak], 0.25f * left[peak], 1e-6);
  }
}

TEST(PreparedSinc, ManyChannelsAverageEvensAndOdds) {
  // Four planar channels of constants: left (1 + 3) / 2, right (2 + 4) / 2.
  const std::uint64_t frames = 5000;
  AudioBuffer in{ChannelLayout::channels(4), {}, 44100, true};
  // Appends one block of 5000 equal samples per channel, which is the planar order, so the
  // averages become 0.2 and 0.3.
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) in.samples.insert(in.samples.end(), frames, v * 0.1f);
  std::vector<float> left, right;
  ASSERT_TRUE(resample_prepared_sinc(in, 48000, required_for(frames, 44100, 48000), left, right).has_value());
  // Output 2000 lies at input time 1837.5 and uses input frames 1710 to 1965, well away from the
  // silence at either end. The tolerance is needed because the table's gain is exact only on
  // average over its positions.
  EXPECT_NEAR(left[2000], 0.2f, 1e-4);
  EXPECT_NEAR(right[2000], 0.3f, 1e-4);
}

TEST(PreparedSinc, ShortOutputsAreReported) {
  struct Case {
    std::uint32_t from;
    std::uint32_t to;
    std::uint64_t frames;
    std::uint64_t required;
    std::string expected;  // how the error text ends; empty: success
  };
  // The first case asks for 1089 + 100000 frames, far more than one padded chunk and a flush can
  // yield. At 1000 to 48000 the first chunk gives 3968 x 48 = 190464 of 196128 frames, leaving
  // 5664 for the flush. The zero rate is turned down by SincResampler::create before any source
  // frame is read.
  const std::vector<Case> cases = {
      {44100, 48000, 1000, required_for(1000, 44100, 48000) + 100000, "of 101089 required frames"},
      // The source ends inside the kernel's reach of its last chunk, so only a flush completes it:
      // a ratio of exactly 48 still flushes, 49 announces more than a flush may give and skips it.
      {1000, 48000, 4086, required_for(4086, 1000, 48000), ""},
      {1000, 49000, 4086, required_for(4086, 1000, 49000), "of 200214 required frames"},
      {0, 48000, 100, 10, "resample failed: sample rates must be non-zero, got 0 -> 48000"},
  };
  for (const Case& c : cases) {
    AudioBuffer in{ChannelLayout::stereo(), std::vector<float>(2 * c.frames, 0.1f), c.from, false};
    std::vector<float> left, right;
    auto r = resample_prepared_sinc(in, c.to, c.required, left, right);
    const std::string text = r.has_value() ? std::string() : r.error().to_string();
    EXPECT_TRUE(text.size() >= c.expected.size() && text.ends_with(c.expected)) << text;
    if (r.has_value()) {
      EXPECT_EQ(left.size(), c.required);
    }
  }
}

}  // namespace
}  // namespace resample_core
