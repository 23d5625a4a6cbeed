/*
 * Sends voices through a VoiceChannel and renders them in chunks of 256 frames on the same thread,
 * so a voice sent is heard in the very next render and each result is exact. The tests follow a
 * voice from its channel layout to its frame count, through scaling and clamping, into a slot, and
 * back out as a returned buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tolvane_engine/playback/oneshot_renderer.hpp"

namespace tolvane_engine {
namespace {

using pcm_core::ChannelLayout;

AuditionVoice voice(ChannelLayout layout, std::size_t samples, float value = 1.0f) {
  return AuditionVoice{layout, std::vector<float>(samples, value), 48000, false};
}

// Prefilled with 5.0, which the clamped mix cannot reach, so a zero read later proves that render
// wrote it.
struct Chunk {
  std::vector<float> left = std::vector<float>(256, 5.0f);
  std::vector<float> right = std::vector<float>(256, 5.0f);
};

Chunk render(OneShotRenderer& r) {
  Chunk c;
  r.render(c.left, c.right);
  return c;
}

// Frames a voice plays in total, counted chunk by chunk on the left side.
std::size_t frames_played(OneShotRenderer& r) {
  std::size_t n = 0;
  // 20 chunks cover 5,120 frames, well past the longest case of 1,000. The count relies on voices
  // with no zero samples, which the default value of 1.0 gives.
  for (int i = 0; i < 20; ++i) {
    const Chunk c = render(r);
    for (float v : c.left) n += v != 0.0f;
  }
  return n;
}

TEST(OneShotRenderer, LayoutsDecideHowManyFramesPlay) {
  struct Case {
    const char* name;
    AuditionVoice voice;
    std::size_t frames;
  };
  // An incomplete last frame is dropped: 10 samples over three channels play 3 frames, and a
  // single stereo sample plays none.
  const Case cases[] = {
      {"stereo 1000 samples", voice(ChannelLayout::stereo(), 1000), 500},
      {"mono 1000 samples", voice(ChannelLayout::mono(), 1000), 1000},
      {"three channels, 10 samples", voice(ChannelLayout::channels(3), 10), 3},
      {"one sample of stereo", voice(ChannelLayout::stereo(), 1), 0},
  };
  for (const Case& c : cases) {
    VoiceChannel channel = VoiceChannel::create();
    OneShotRenderer r(channel.receiver);
    ASSERT_TRUE(channel.sender.send(c.voice));
    EXPECT_EQ(frames_played(r), c.frames) << c.name;
  }
}

TEST(OneShotRenderer, LevelsAreScaledAndClamped) {
  VoiceChannel channel = VoiceChannel::create();
  OneShotRenderer r(channel.receiver);
  EXPECT_EQ(render(r).left[0], 0.0f) << "no voices is silence";
  channel.sender.send(voice(ChannelLayout::mono(), 1000));
  // A full-scale mono sample is scaled by 0.9 and reaches the right side as well.
  EXPECT_FLOAT_EQ(render(r).right[10], 0.9f);
  channel.sender.send(voice(ChannelLayout::mono(), 1000));
  // The first voice still has 744 of its 1,000 frames left, so the two add up to 1.8 and are held
  // at 0.98.
  EXPECT_EQ(render(r).left[10], 0.98f);
  std::vector<float> three = {0.5f, -0.5f, 0.25f};
  VoiceChannel other = VoiceChannel::create();
  OneShotRenderer s(other.receiver);
  other.sender.send(AuditionVoice{ChannelLayout::channels(3), three, 48000, false});
  const Chunk c = render(s);
  EXPECT_FLOAT_EQ(c.left[0], 0.45f);
  EXPECT_FLOAT_EQ(c.right[0], -0.45f) << "channels beyond the first two are ignored";
}

TEST(OneShotRenderer, NinthAndTenthVoicesStealSlotsInTurn) {
  VoiceChannel channel = VoiceChannel::create();
  OneShotRenderer r(channel.receiver);
  // Long enough to outlast both renders, so no slot frees itself and the later voices have to take
  // one.
  for (int i = 0; i < 8; ++i) channel.sender.send(voice(ChannelLayout::mono(), 100000));
  render(r);
  for (std::size_t i = 0; i < kVoiceSlots; ++i) EXPECT_EQ(r.slot(i).position, 256u);
  channel.sender.send(voice(ChannelLayout::mono(), 50000));
  channel.sender.send(voice(ChannelLayout::mono(), 60000));
  render(r);
  EXPECT_EQ(r.slot(0).frames, 50000u);
  // The new voice starts from zero and advances one chunk, while slot 2, left alone, reaches 512.
  EXPECT_EQ(r.slot(0).position, 256u);
  EXPECT_EQ(r.slot(1).frames, 60000u);
  EXPECT_EQ(r.slot(2).position, 512u);
  EXPECT_EQ(r.next_slot(), 2u);
}

TEST(OneShotRenderer, FinishedAndReplacedBuffersComeBackToTheSender) {
  VoiceChannel channel = VoiceChannel::create();
  OneShotRenderer r(channel.receiver);
  channel.sender.send(voice(ChannelLayout::mono(), 100));
  // 100 frames end inside this 256-frame chunk, so the slot gives up its buffer within the same
  // render.
  render(r);
  std::vector<float> back;
  ASSERT_TRUE(channel.receiver->returned.try_pop(back));
  EXPECT_EQ(back.size(), 100u) << "the finished voice's buffer returns whole";
  EXPECT_TRUE(r.slot(0).samples.empty());

  // Nothing renders between these sends, so the channel fills exactly to its capacity and the next
  // send is refused.
  for (std::uint64_t i = 0; i < kVoiceChannelCapacity; ++i) EXPECT_TRUE(channel.sender.send(voice(ChannelLayout::mono(), 10)));
  EXPECT_FALSE(channel.sender.send(voice(ChannelLayout::mono(), 10))) << "a full channel drops the voice";
}

}  // namespace
}  // namespace tolvane_engine
