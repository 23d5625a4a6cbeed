/*
 * Tests the path from a renderer's stereo floats to a device buffer: conversion, channel layout,
 * chunking, silence and the request for thread promotion. Most tests build a callback state around
 * a constant renderer, fill a buffer directly and compare each sample, so no device or stream is
 * involved. The callback tests go one level up, where a callback first has to take its state from
 * a shared slot. The promotion test counts calls through global atomics, because the hook is a
 * plain function and runs on other threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "audio_out_core/buffer_fill.hpp"
#include "audio_out_core/output_stream.hpp"
#include "audio_out_core/promotion.hpp"
#include "test_renderers.hpp"

namespace audio_out_core {
namespace {

using testing::ConstantRenderer;

// The state is made for one channel and the count is replaced afterwards, so a test can set counts
// no device would have, such as 2^62.
CallbackState state_with(std::unique_ptr<OutputRenderer> renderer, std::uint32_t frames, std::uint64_t channels) {
  CallbackState s = make_callback_state(std::move(renderer), frames, 1, std::nullopt);
  s.channels = channels;
  return s;
}

// One stereo frame of `value` on both lanes, written to a two-channel device of format T.
template <class T>
std::vector<T> fill_one_frame(float value) {
  CallbackState s = state_with(std::make_unique<ConstantRenderer>(value, value), 16, 2);
  std::vector<T> out(2);
  fill_device_buffer(std::span(out), s, std::nullopt, 48000);
  return out;
}

// The value 1.7 tests saturation; NaN and infinity test the rule that non-finite input becomes
// silence.
constexpr float kInputs[] = {-1.0f, 0.0f, 0.5f, 1.0f, 1.7f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};

// Want is wider than the integer formats, so extremes compare exactly and 8-bit values print as
// numbers, not characters.
template <class T, class Want>
void expect_row(const char* name, const Want (&want)[7]) {
  for (std::size_t i = 0; i < 7; ++i) {
    const std::vector<T> got = fill_one_frame<T>(kInputs[i]);
    EXPECT_EQ(static_cast<Want>(got[0]), want[i]) << name << " of " << kInputs[i];
    // Both lanes carry the same input, so a difference would mean the conversion depends on the
    // channel.
    EXPECT_EQ(got[0], got[1]) << name;
  }
}

TEST(BufferFill, ConvertsEveryFormatWithSaturationAndMidpointForNonFinite) {
  constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t half64 = std::uint64_t{1} << 63;
  constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
  // Inputs: -1, 0, 0.5, 1, 1.7, NaN, infinity.
  expect_row<std::int8_t, std::int64_t>("i8", {-128, 0, 64, 127, 127, 0, 0});
  expect_row<std::uint8_t, std::int64_t>("u8", {0, 128, 192, 255, 255, 128, 128});
  expect_row<std::int16_t, std::int64_t>("i16", {-32768, 0, 16384, 32767, 32767, 0, 0});
  expect_row<std::uint16_t, std::int64_t>("u16", {0, 32768, 49152, 65535, 65535, 32768, 32768});
  expect_row<std::int32_t, std::int64_t>("i32", {-2147483648LL, 0, 1073741824, 2147483647, 2147483647, 0, 0});
  expect_row<std::uint32_t, std::int64_t>("u32", {0, 2147483648LL, 3221225472LL, 4294967295LL, 4294967295LL, 2147483648LL, 2147483648LL});
  expect_row<std::int64_t, std::int64_t>("i64", {i64_min, 0, std::int64_t{1} << 62, i64_max, i64_max, 0, 0});
  // This row needs an unsigned Want, as its upper values do not fit in int64. The input 0.5 gives
  // 2^63 + 2^62.
  expect_row<std::uint64_t, std::uint64_t>("u64", {0, half64, half64 + (half64 >> 1), u64_max, u64_max, half64, half64});
  // Float formats are limited as well: 1.7 comes out as 1.0.
  expect_row<float, double>("f32", {-1.0, 0.0, 0.5, 1.0, 1.0, 0.0, 0.0});
  expect_row<double, double>("f64", {-1.0, 0.0, 0.5, 1.0, 1.0, 0.0, 0.0});
}

TEST(BufferFill, FoldsStereoOntoTheDeviceChannels) {
  struct Case {
    std::uint64_t channels;
    std::vector<float> frame;
  };
  // Mono gets the average, (0.6 - 0.2) / 2 = 0.2. With six channels, the first two carry left and
  // right and the rest stay silent.
  const Case cases[] = {
      {1, {0.2f}},
      {2, {0.6f, -0.2f}},
      {6, {0.6f, -0.2f, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    CallbackState s = state_with(std::make_unique<ConstantRenderer>(0.6f, -0.2f), 64, c.channels);
    // Three frames, so a slip in the step from one frame to the next shows up as well.
    std::vector<float> out(3 * c.channels);
    fill_device_buffer(std::span(out), s, std::nullopt, 48000);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_FLOAT_EQ(out[i], c.frame[i % c.channels]) << c.channels << " channels, sample " << i;
    }
  }
  // Silent channels of an unsigned format sit at its midpoint.
  CallbackState s = state_with(std::make_unique<ConstantRenderer>(1.0f, -1.0f), 64, 6);
  std::vector<std::uint16_t> out(6);
  fill_device_buffer(std::span(out), s, std::nullopt, 48000);
  EXPECT_EQ(out, (std::vector<std::uint16_t>{65535, 0, 32768, 32768, 32768, 32768}));
}

// The scratch holds 512 frames, so 1000 are rendered as 512 and 488. The second chunk is heard 512
// / 48000 s, about 10.667 ms, after the first, and its instant must say so.
TEST(BufferFill, RendersInChunksOfTheScratchWithAnInstantEach) {
  std::vector<ConstantRenderer::Chunk> chunks;
  CallbackState s = state_with(std::make_unique<ConstantRenderer>(0.1f, 0.1f, &chunks), 512, 2);
  std::vector<float> out(2 * 1000);
  const Instant heard = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  fill_device_buffer(std::span(out), s, heard, 48000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].frames, 512u);
  EXPECT_EQ(chunks[1].frames, 488u);
  ASSERT_TRUE(chunks[0].instant && chunks[1].instant);
  EXPECT_EQ(*chunks[0].instant, heard);
  // Compared in fractional milliseconds with a tolerance, because the clock's ticks cannot hold
  // 10.666... exactly.
  const std::chrono::duration<double, std::milli> later = *chunks[1].instant - heard;
  EXPECT_NEAR(later.count(), 10.6667, 0.001);
  for (float v : out) ASSERT_FLOAT_EQ(v, 0.1f);

  // The same fill without a start instant must not invent one for either chunk.
  chunks.clear();
  fill_device_buffer(std::span(out), s, std::nullopt, 48000);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_FALSE(chunks[0].instant || chunks[1].instant) << "no instant without the device's timing";
}

TEST(BufferFill, TrailingPartialFrameAndEmptyScratchAreSilence) {
  std::vector<ConstantRenderer::Chunk> chunks;
  CallbackState s = state_with(std::make_unique<ConstantRenderer>(0.5f, 0.5f, &chunks), 512, 2);
  // Seven samples are three stereo frames and one left over. The frames become 192, and the odd
  // sample gets the u8 midpoint, 128.
  std::vector<std::uint8_t> seven(7);
  fill_device_buffer(std::span(seven), s, std::nullopt, 48000);
  EXPECT_EQ(seven, (std::vector<std::uint8_t>{192, 192, 192, 192, 192, 192, 128}));
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].frames, 3u);

  CallbackState empty = state_with(std::make_unique<ConstantRenderer>(0.5f, 0.5f, &chunks), 0, 2);
  // Filled with 7 beforehand, so the check shows that silence was really written even though a
  // scratch of zero frames can render nothing.
  std::vector<std::uint16_t> out(8, 7);
  fill_device_buffer(std::span(out), empty, std::nullopt, 48000);
  EXPECT_EQ(out, std::vector<std::uint16_t>(8, 0x8000));
}

TEST(BufferFill, ChunksNeverRunPastTheScratchWhateverTheChannelCount) {
  // chunk x channels overflows: no whole frame fits, so nothing is rendered and all is silence.
  std::vector<ConstantRenderer::Chunk> chunks;
  CallbackState s = state_with(std::make_unique<ConstantRenderer>(0.5f, 0.5f, &chunks), 16, std::uint64_t{1} << 62);
  // Set after the scratch was made for 16 frames, so the stated chunk size and the scratch's real
  // size disagree.
  s.chunk_frames = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::int16_t> out(7, 5);
  fill_device_buffer(std::span(out), s, std::nullopt, 48000);
  EXPECT_EQ(out, std::vector<std::int16_t>(7, 0));
  EXPECT_TRUE(chunks.empty());

  // A block larger than the scratch is cut to the scratch.
  CallbackState wide = state_with(std::make_unique<ConstantRenderer>(0.5f, 0.5f, &chunks), 16, 2);
  wide.chunk_frames = std::numeric_limits<std::uint64_t>::max();
  // Forty frames pass through a 16-frame scratch as 16, 16 and 8.
  std::vector<float> buffer(2 * 40);
  fill_device_buffer(std::span(buffer), wide, std::nullopt, 48000);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].frames, 16u);
  EXPECT_EQ(chunks[2].frames, 8u);
}

// A callback takes the state out of the slot on its first run, not when it is made. Here the one
// made second runs first and gets the renderer.
TEST(DataCallback, WritesSilenceUntilItTakesTheSlotAndOnlyOneCallbackTakesIt) {
  auto empty = std::make_shared<HandOffSlot>();
  auto before = make_output_data_callback(SampleFormat::U8, empty, 48000);
  std::vector<std::uint8_t> bytes(64, 0);
  before->on_data(OutputBuffer{SampleFormat::U8, bytes.data(), bytes.size()}, {});
  // An empty slot yields the format's midpoint, not zero bytes, which in U8 would be the lowest
  // sample value.
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(64, 0x80));

  auto slot = std::make_shared<HandOffSlot>(state_with(std::make_unique<ConstantRenderer>(1.0f, 1.0f), 32, 2));
  auto first = make_output_data_callback(SampleFormat::U16, slot, 48000);
  auto second = make_output_data_callback(SampleFormat::U16, slot, 48000);
  std::vector<std::uint16_t> a(8);
  std::vector<std::uint16_t> b(8);
  second->on_data(OutputBuffer{SampleFormat::U16, b.data(), b.size()}, {});
  first->on_data(OutputBuffer{SampleFormat::U16, a.data(), a.size()}, {});
  EXPECT_TRUE(slot->taken());
  EXPECT_EQ(b, std::vector<std::uint16_t>(8, 65535)) << "the first to run took the state";
  // The slot was already emptied, so this callback writes the U16 midpoint.
  EXPECT_EQ(a, std::vector<std::uint16_t>(8, 0x8000));
  second->on_data(OutputBuffer{SampleFormat::U16, b.data(), b.size()}, {});
  EXPECT_EQ(b, std::vector<std::uint16_t>(8, 65535)) << "and keeps it";
}

// Written on the test's helper thread and read after its join.
std::atomic<int> promotions{0};
std::atomic<std::uint32_t> promoted_rate{0};
std::atomic<bool> grant{true};
bool counting_hook(std::uint32_t, std::uint32_t rate) {
  promotions.fetch_add(1);
  promoted_rate.store(rate);
  return grant.load();
}

// Each run uses a new thread, since a promotion belongs to the thread and would otherwise carry
// over into the next run. Two states with three fills each tell "once per stream" from "once per
// fill": refusal gives 2 calls, not 6, and a grant gives 1.
TEST(Promotion, EachStreamAsksOnceAndEachThreadIsPromotedOnce) {
  set_promotion_hook(&counting_hook);
  const auto run_on_new_thread = [](bool granted, int states) {
    promotions = 0;
    grant = granted;
    std::thread([states] {
      for (int i = 0; i < states; ++i) {
        // The rate of 4000 is deliberately low: the hook is expected to be told 8000.
        CallbackState s = make_callback_state(std::make_unique<ConstantRenderer>(0.0f, 0.0f), 16, 2,
                                              PendingPromotion{16, 4000});
        std::vector<float> out(32);
        // The state lives through all three fills; only the first may use up its pending
        // promotion.
        for (int fill = 0; fill < 3; ++fill) fill_device_buffer(std::span(out), s, std::nullopt, 4000);
      }
    }).join();
  };
  run_on_new_thread(true, 2);
  EXPECT_EQ(promotions.load(), 1) << "a promoted thread serving a second stream is not promoted again";
  EXPECT_EQ(promoted_rate.load(), 8000u);
  run_on_new_thread(false, 2);
  EXPECT_EQ(promotions.load(), 2) << "a refused thread tries again for its next stream, once per stream";
  set_promotion_hook(nullptr);
}

}  // namespace
}  // namespace audio_out_core
