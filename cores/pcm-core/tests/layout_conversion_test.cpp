/*
 * Checks the layout and order conversions of AudioBuffer against a table of small buffers worked
 * out by hand, then the counting and equality rules of ChannelLayout. A row names the member
 * function to call, so one loop serves all three conversions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcm_core/audio_buffer.hpp"

namespace pcm_core {
namespace {

// The rate is fixed so that the loop can check that it survives every conversion.
AudioBuffer buffer(ChannelLayout layout, std::vector<float> samples, bool planar = false) {
  return AudioBuffer{layout, std::move(samples), 22050, planar};
}

struct Case {
  std::string name;
  AudioBuffer input;
  // Any const conversion of AudioBuffer without arguments fits here.
  AudioBuffer (AudioBuffer::*convert)() const;
  AudioBuffer expected;
};

TEST(LayoutConversion, TableOfCases) {
  const auto mono = ChannelLayout::mono();
  const auto stereo = ChannelLayout::stereo();
  // Samples are compared exactly, which works because the values and their means are exact in
  // binary. In the planar stereo row, {0.5, -0.5, 1, 0} holds channel 0 as 0.5, -0.5 and channel 1
  // as 1, 0, so the means are 1.5 / 2 = 0.75 and -0.5 / 2 = -0.25. Read as interleaved, the same
  // numbers give 0 and 0.5, as the row before it shows.
  const std::vector<Case> cases = {
      {"mono of zero channels", buffer(ChannelLayout::channels(0), {1, 2, 3}), &AudioBuffer::to_mono, buffer(mono, {})},
      {"mono of fewer samples than channels", buffer(ChannelLayout::channels(4), {1, 2, 3}), &AudioBuffer::to_mono,
       buffer(mono, {})},
      {"mono of interleaved stereo", buffer(stereo, {0.5f, -0.5f, 1.0f, 0.0f}), &AudioBuffer::to_mono,
       buffer(mono, {0.0f, 0.5f})},
      {"mono of planar stereo", buffer(stereo, {0.5f, -0.5f, 1.0f, 0.0f}, true), &AudioBuffer::to_mono,
       buffer(mono, {0.75f, -0.25f})},
      {"mono drops an incomplete frame", buffer(stereo, {1, 3, 5, 7, 9}), &AudioBuffer::to_mono, buffer(mono, {2, 6})},
      {"mono of planar three channels", buffer(ChannelLayout::channels(3), {3, 6, 0, 3, 0, 0}, true),
       &AudioBuffer::to_mono, buffer(mono, {1, 3})},
      {"mono copies mono with its flag", buffer(mono, {1, 2}, true), &AudioBuffer::to_mono, buffer(mono, {1, 2}, true)},
      {"stereo of one channel", buffer(ChannelLayout::channels(1), {0.25f}), &AudioBuffer::to_stereo,
       buffer(stereo, {0.25f, 0.0f})},
      {"stereo of four channels", buffer(ChannelLayout::channels(4), {1, 2, 3, 4}), &AudioBuffer::to_stereo,
       buffer(stereo, {2, 3})},
      {"stereo of three channels", buffer(ChannelLayout::channels(3), {1, 5, 3}), &AudioBuffer::to_stereo,
       buffer(stereo, {2, 5})},
      // Two frames of four channels stored channel after channel: c0=[1,2] c1=[3,4] c2=[5,6] c3=[7,8].
      {"stereo of planar four channels", buffer(ChannelLayout::channels(4), {1, 2, 3, 4, 5, 6, 7, 8}, true),
       &AudioBuffer::to_stereo, buffer(stereo, {3, 5, 4, 6})},
      {"stereo of zero channels", buffer(ChannelLayout::channels(0), {1}), &AudioBuffer::to_stereo, buffer(stereo, {})},
      {"stereo of mono", buffer(mono, {1, 2}), &AudioBuffer::to_stereo, buffer(stereo, {1, 1, 2, 2})},
      {"stereo copies planar stereo", buffer(stereo, {1, 2, 3, 4}, true), &AudioBuffer::to_stereo,
       buffer(stereo, {1, 2, 3, 4}, true)},
      {"stereo drops an incomplete frame", buffer(ChannelLayout::channels(3), {1, 2, 3, 4}), &AudioBuffer::to_stereo,
       buffer(stereo, {2, 2})},
      {"interleave planar stereo", buffer(stereo, {1, 2, 3, 4}, true), &AudioBuffer::to_interleaved,
       buffer(stereo, {1, 3, 2, 4})},
      {"interleave keeps the length, tail zero", buffer(stereo, {1, 2, 3, 4, 5}, true), &AudioBuffer::to_interleaved,
       buffer(stereo, {1, 3, 2, 4, 0})},
      {"interleave planar six channels", buffer(ChannelLayout::channels(3), {1, 2, 3, 4, 5, 6}, true),
       &AudioBuffer::to_interleaved, buffer(ChannelLayout::channels(3), {1, 3, 5, 2, 4, 6})},
      {"interleaved stays as it is", buffer(stereo, {1, 2, 3}), &AudioBuffer::to_interleaved, buffer(stereo, {1, 2, 3})},
  };
  for (const Case& c : cases) {
    // The parentheses around the member access are needed, because a call binds tighter than the
    // .* operator.
    const AudioBuffer out = (c.input.*c.convert)();
    EXPECT_EQ(out.layout, c.expected.layout) << c.name;
    EXPECT_EQ(out.samples, c.expected.samples) << c.name;
    // Mixed output is interleaved, while the rows that copy a planar buffer expect the flag to
    // stay true.
    EXPECT_EQ(out.planar, c.expected.planar) << c.name;
    EXPECT_EQ(out.sample_rate, 22050u) << c.name;
  }
}

TEST(ChannelLayout, CountsAndEquality) {
  EXPECT_EQ(ChannelLayout::from_count(1), ChannelLayout::mono());
  EXPECT_EQ(ChannelLayout::from_count(2), ChannelLayout::stereo());
  EXPECT_EQ(ChannelLayout::from_count(6), ChannelLayout::channels(6));
  // Equality compares the kind as well as the count, so two unnamed channels are not Stereo.
  // preprocess_audio relies on this and still converts such a buffer when Stereo is the target.
  EXPECT_NE(ChannelLayout::channels(2), ChannelLayout::stereo());
  EXPECT_NE(ChannelLayout::channels(4), ChannelLayout::channels(6));
  EXPECT_EQ(buffer(ChannelLayout::channels(0), {1, 2}).frame_count(), 0u);
  // Seven samples in three channels make two whole frames; the seventh is not counted.
  EXPECT_EQ(buffer(ChannelLayout::channels(3), {1, 2, 3, 4, 5, 6, 7}).frame_count(), 2u);
}

}  // namespace
}  // namespace pcm_core
