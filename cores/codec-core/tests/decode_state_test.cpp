// The packet accumulation on its own: limit order, sample conversions, stream changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decode_state.hpp"

namespace codec_core::detail {
namespace {

struct Packet {
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* plane = nullptr;
  PacketView view;
};

template <class T>
Packet packet(std::vector<T> values, SampleKind kind, std::uint64_t channels, std::uint32_t rate = 44100) {
  Packet p;
  p.bytes.resize(values.size() * sizeof(T));
  std::memcpy(p.bytes.data(), values.data(), p.bytes.size());
  p.plane = p.bytes.data();  // callers point view.planes at it once the packet sits still
  p.view.sample_rate = rate;
  p.view.channels = channels;
  p.view.frames = values.size() / channels;
  p.view.frame_capacity = p.view.frames;
  p.view.kind = kind;
  return p;
}

TEST(DecodeState, ConvertsEachSampleKind) {
  struct Case {
    Packet input;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {packet<std::uint8_t>({128, 0, 255}, SampleKind::U8, 1), {0.0f, -1.0f, 127.0f / 128.0f}},
      {packet<std::int16_t>({-32768, 16384}, SampleKind::S16, 1), {-1.0f, 0.5f}},
      {packet<std::int32_t>({INT32_MIN, 1 << 30}, SampleKind::S32, 1), {-1.0f, 0.5f}},
      {packet<float>({1.5f, -2.0f}, SampleKind::F32, 2), {1.5f, -2.0f}},
      {packet<double>({0.1}, SampleKind::F64, 1), {static_cast<float>(0.1)}},
  };
  for (const Case& c : cases) {
    DecodeState state{DecodeLimits{}};
    PacketView view = c.input.view;
    const std::uint8_t* plane = c.input.bytes.data();
    view.planes = &plane;
    ASSERT_TRUE(state.append(view).has_value());
    auto out = std::move(state).finish();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->samples, c.expected);
  }
}

TEST(DecodeState, InterleavesPlanarPackets) {
  const std::vector<float> left = {1, 2, 3};
  const std::vector<float> right = {-1, -2, -3};
  const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(left.data()),
                                  reinterpret_cast<const std::uint8_t*>(right.data())};
  PacketView view{44100, 2, 3, 3, SampleKind::F32, true, planes};
  DecodeState state{DecodeLimits{}};
  ASSERT_TRUE(state.append(view).has_value());
  auto out = std::move(state).finish();
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->samples, (std::vector<float>{1, -1, 2, -2, 3, -3}));
  EXPECT_EQ(out->layout, pcm_core::ChannelLayout::stereo());
}

TEST(DecodeState, RejectsAStreamThatChangesAfterItsDeclaration) {
  DecodeState state{DecodeLimits{}};
  ASSERT_TRUE(state.declare({44100, 2, std::nullopt, std::nullopt, std::nullopt}).has_value());
  Packet p = packet<float>({0, 0}, SampleKind::F32, 2, 48000);
  p.view.planes = &p.plane;
  auto r = state.append(p.view);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "decode failed: decoded stream changed sample rate or channel count between packets");
}

TEST(DecodeState, PacketChecksInOrder) {
  struct Case {
    DecodeLimits limits;
    DeclaredTrack declared;
    PacketView view;
    std::string expected;
  };
  static const float zeros[8] = {};
  static const std::uint8_t* plane = reinterpret_cast<const std::uint8_t*>(zeros);
  const auto view = [](std::uint32_t rate, std::uint64_t ch, std::uint64_t frames, std::uint64_t capacity) {
    return PacketView{rate, ch, frames, capacity, SampleKind::F32, false, &plane};
  };
  const auto with = [](auto edit) {
    DecodeLimits l;
    edit(l);
    return l;
  };
  const std::vector<Case> cases = {
      {{}, {}, view(0, 2, 1, 1), "invalid input: decoded sample rate 0 Hz is outside 1..=4294967295 Hz"},
      {{}, {}, view(44100, 0, 1, 1), "invalid input: decoded audio contains no channels"},
      {{}, {}, view(44100, 2, 1, UINT64_MAX / 2 + 1),
       "invalid input: decoded packet capacity multiplication overflowed"},
      {with([](DecodeLimits& l) { l.max_samples = 7; }), {}, view(44100, 2, 4, 4),
       "audio decoded packet sample capacity exceeds its limit (8 > 7)"},
      {with([](DecodeLimits& l) { l.max_duration_seconds = 1; }), {}, view(2, 1, 4, 4),
       "audio decoded duration frame count exceeds its limit (4 > 2)"},
      {with([](DecodeLimits& l) { l.max_frames = 3; }), {}, view(44100, 2, 4, 3),
       "audio decoded frame count exceeds its limit (4 > 3)"},
      {{}, {}, view(44100, 2, 4, 4), ""},
  };
  for (const Case& c : cases) {
    DecodeState state{c.limits};
    ASSERT_TRUE(state.declare(c.declared).has_value());
    auto r = state.append(c.view);
    EXPECT_EQ(r.has_value() ? std::string() : r.error().to_string(), c.expected) << c.expected;
  }
}

TEST(DecodeState, DeclaredCountsAreCheckedUnreduced) {
  DecodeState state{DecodeLimits{}};
  auto r = state.declare({44100, 4, UINT64_MAX / 2, std::nullopt, std::nullopt});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "audio decoded sample count exceeds its limit (36893488147419103228 > 18446744073709551615)");
}

TEST(DecodeState, NothingDecodedIsAFailure) {
  auto out = DecodeState{DecodeLimits{}}.finish();
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().to_string(), "decode failed: No audio samples decoded");
}

TEST(DecodeState, GrowsByDoublingWithinTheBound) {
  DecodeState state{DecodeLimits{}};
  const std::vector<float> frame(4096, 0.0f);
  const std::uint8_t* plane = reinterpret_cast<const std::uint8_t*>(frame.data());
  PacketView view{44100, 1, 4096, 4096, SampleKind::F32, false, &plane};
  std::size_t reallocations = 0;
  std::size_t last = 0;
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(state.append(view).has_value());
    if (state.capacity() != last) ++reallocations;
    last = state.capacity();
  }
  EXPECT_EQ(state.frames(), 256u * 4096u);
  EXPECT_LE(reallocations, 9u);
}

}  // namespace
}  // namespace codec_core::detail
