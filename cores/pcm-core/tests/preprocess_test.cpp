/*
 * Checks the order and the skipping of steps in preprocess_audio, using a fake resampler that
 * counts its calls, and then the error texts. Tests that read the counter reset it first, since it
 * is shared by the whole file.
 */
#include <gtest/gtest.h>

#include <string>

#include "pcm_core/preprocess.hpp"

namespace pcm_core {
namespace {

// Global because ResampleFunction is a plain function pointer and cannot carry state of its own.
int g_resample_calls = 0;

// Stands in for the sinc converter: records the call and fails, so a test sees whether it ran.
base_core::expected<AudioBuffer, ResampleError> counting_resampler(const AudioBuffer& in, std::uint32_t rate) {
  ++g_resample_calls;
  // Refusing more than two channels gives a test an error that can only have come from the
  // resampler.
  if (in.channel_count() > 2) {
    return base_core::unexpected(ResampleError::unsupported_channel_layout("resampler converts mono and stereo only"));
  }
  // Up to two channels succeed: the samples keep their values and only the rate label changes, so
  // the layout step can be checked on its own.
  AudioBuffer out = in.to_interleaved();
  out.sample_rate = rate;
  return out;
}

TEST(Preprocess, MatchingTargetIsAnIdenticalCopyWithoutResampling) {
  g_resample_calls = 0;
  // Planar on purpose: the resampler would return it interleaved, and the comparison below
  // includes that flag.
  const AudioBuffer in{ChannelLayout::stereo(), {0.1f, 0.2f, 0.3f, 0.4f}, 44100, true};
  auto out = preprocess_audio_copy(in, {ChannelLayout::stereo(), 44100}, counting_resampler);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, in);
  EXPECT_EQ(g_resample_calls, 0);
}

TEST(Preprocess, LayoutThenRate) {
  g_resample_calls = 0;
  const AudioBuffer in{ChannelLayout::mono(), {0.5f, -0.5f}, 48000, false};
  auto out = preprocess_audio_copy(in, {ChannelLayout::stereo(), 44100}, counting_resampler);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->layout, ChannelLayout::stereo());
  // Each mono sample is doubled into a left and right pair before the resampler sees it.
  EXPECT_EQ(out->samples, (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(out->sample_rate, 44100u);
  EXPECT_EQ(g_resample_calls, 1);
  // The caller's buffer still holds its two mono samples.
  EXPECT_EQ(in.samples.size(), 2u);
}

TEST(Preprocess, ChannelsTargets) {
  struct Case {
    ChannelLayout target;
    std::uint32_t rate;
    std::string expected_error;  // empty: success
  };
  // Six to six at the same rate skips both steps. Four fails in the layout step, while six at
  // 48000 passes it and is refused by the resampler.
  const Case cases[] = {
      {ChannelLayout::channels(6), 44100, ""},
      {ChannelLayout::channels(4), 44100, "unsupported channel layout: Only Mono and Stereo target channels are supported"},
      {ChannelLayout::channels(6), 48000, "unsupported channel layout: resampler converts mono and stereo only"},
  };
  const AudioBuffer six{ChannelLayout::channels(6), std::vector<float>(12, 0.25f), 44100, false};
  for (const Case& c : cases) {
    auto out = preprocess_audio_copy(six, {c.target, c.rate}, counting_resampler);
    if (c.expected_error.empty()) {
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(*out, six);
    } else {
      // Stops the test here on an unexpected success, before error() is read.
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error().to_string(), c.expected_error);
    }
  }
}

TEST(ResampleError, Texts) {
  EXPECT_EQ(ResampleError::unsupported_sample_rate(0).to_string(), "unsupported sample rate: 0");
  EXPECT_EQ(ResampleError::resample_failed("output frame count overflow").to_string(),
            "resample failed: output frame count overflow");
  EXPECT_EQ(ResampleError::backend_unavailable("x").to_string(), "backend unavailable: x");
  // The cast comes before the multiplication, which would otherwise wrap in 64 bits. The product
  // needs 66 bits, so the text proves that the full width is printed.
  const unsigned __int128 huge = static_cast<unsigned __int128>(UINT64_MAX) * 4;
  EXPECT_EQ(ResampleError::allocation_failed("decoded samples", huge).to_string(),
            "audio allocation failed for decoded samples (73786976294838206460 bytes requested)");
}

}  // namespace
}  // namespace pcm_core
