/*
 * Turns small audio buffers into player tracks and reads them back at whole and fractional frame
 * positions. A shared source goes through conversion and comes out as a track variant: read in
 * place when its rate equals the output rate, resampled beforehand when it does not. The cases
 * then pin down what a read returns at and beyond the track's edges, how a batch conversion
 * reports failure, and how long tracks keep their source alive. The last test fixes the exact
 * wording of the error texts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "player_fixture.hpp"
#include "playback_core/player_track.hpp"

namespace playback_core {
namespace {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;

// The error text is built only when the expectation fails, since gtest evaluates streamed operands
// on failure alone.
PlayerTrack convert(AudioBuffer b, std::uint32_t rate = kRate) {
  auto t = convert_player_track({std::nullopt, share_track_source(std::move(b))}, rate);
  EXPECT_TRUE(t) << t.error().to_string();
  return std::move(*t);
}

// A buffer already at the output rate must stay a DirectTrack whatever its channel count or sample
// order. The odd stereo case holds five samples, so only two whole frames count and the fifth
// sample is left out.
TEST(PlayerTrack, DirectLayoutsReadInPlace) {
  struct Case {
    const char* name;
    AudioBuffer buffer;
    std::uint64_t frames;
    double at;
    float left;
    float right;
  };
  // Five interleaved channels fold to (c0 + c2 + c4) / 3 and (c1 + c3) / 2.
  const std::vector<float> five = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
  // Planar order puts channel c of frame f at c * 2 + f. For example 0.8, which is channel 2 of
  // frame 1, moves from index 7 to index 5.
  std::vector<float> five_planar(10);
  for (int f = 0; f < 2; ++f) {
    for (int c = 0; c < 5; ++c) five_planar[c * 2 + f] = five[f * 5 + c];
  }
  // The buffer's last field marks planar samples. The same four stereo samples therefore give
  // (0.3, 0.4) at frame 1 when interleaved and (0.2, 0.4) when planar.
  const Case cases[] = {
      {"mono", {ChannelLayout::mono(), {0.25f, 0.5f}, kRate, false}, 2, 1.0, 0.5f, 0.5f},
      {"stereo odd count", {ChannelLayout::stereo(), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, kRate, false}, 2, 1.0, 0.3f, 0.4f},
      {"stereo planar", {ChannelLayout::stereo(), {0.1f, 0.2f, 0.3f, 0.4f}, kRate, true}, 2, 1.0, 0.2f, 0.4f},
      {"one channel", {ChannelLayout::channels(1), {0.7f}, kRate, false}, 1, 0.0, 0.7f, 0.7f},
      {"five interleaved", {ChannelLayout::channels(5), five, kRate, false}, 2, 1.0, (0.6f + 0.8f + 1.0f) / 3, (0.7f + 0.9f) / 2},
      {"five planar", {ChannelLayout::channels(5), five_planar, kRate, true}, 2, 0.0, (0.1f + 0.3f + 0.5f) / 3, (0.2f + 0.4f) / 2},
  };
  for (const Case& c : cases) {
    const PlayerTrack t = convert(c.buffer);
    // The variant is checked first because a folded or resampled copy could return the same
    // values.
    ASSERT_TRUE(std::holds_alternative<DirectTrack>(t)) << c.name;
    EXPECT_EQ(track_frames(t), c.frames) << c.name;
    const auto [l, r] = sample_at(t, c.at);
    EXPECT_FLOAT_EQ(l, c.left) << c.name;
    EXPECT_FLOAT_EQ(r, c.right) << c.name;
  }
}

TEST(PlayerTrack, FetchInterpolatesAndIsSilentOutsideTheTrack) {
  const PlayerTrack t = convert({ChannelLayout::mono(), {0.0f, 1.0f, 2.0f, 3.0f}, kRate, false});
  struct Case {
    double at;
    float value;
  };
  // Position 1.25 lies a quarter of the way from 1.0 to 2.0. Position 3.5 is past the last sample
  // but still before the length of 4, so it holds 3.0, while 4.0 is already outside and silent.
  for (const Case& c : {Case{2.25 - 1.0, 1.25f}, Case{3.5, 3.0f}, Case{4.0, 0.0f}, Case{-0.0, 0.0f}, Case{-0.1, 0.0f},
                        Case{NAN, 0.0f}, Case{INFINITY, 0.0f}}) {
    EXPECT_EQ(sample_at(t, c.at).first, c.value) << c.at;
  }
  // Frame 0 is nonzero here, because in the ramp above a read of frame 0 and silence both give 0.
  const PlayerTrack one = convert({ChannelLayout::mono(), {0.5f, 0.75f}, kRate, false});
  EXPECT_EQ(sample_at(one, -0.0).first, 0.5f) << "negative zero reads frame 0";
  EXPECT_EQ(sample_at(one, 1.5).first, 0.75f) << "the last frame is never interpolated past";
}

// One second at 44100 Hz must become one second at 48000 Hz, so 44100 frames per channel turn into
// 48000.
TEST(PlayerTrack, OtherRatesAreResampledToTheShorterChannel) {
  const PlayerTrack t = convert({ChannelLayout::stereo(), std::vector<float>(2 * 44100, 0.25f), 44100, false});
  ASSERT_TRUE(std::holds_alternative<ResampledTrack>(t));
  const auto& r = std::get<ResampledTrack>(t);
  EXPECT_EQ(r.left_frames, 48000u);
  EXPECT_EQ(r.left_frames, r.right_frames);
  // The read is taken mid-track, far from the edges where the filter mixes in silence, and the
  // tolerance leaves room for filter ripple. Position 48000 is one past the last frame.
  EXPECT_NEAR(sample_at(t, 24000.5).first, 0.25f, 1e-3f);
  EXPECT_EQ(sample_at(t, 48000.0).first, 0.0f);
}

// The second input has no channels and the third has a rate of 0. Only the first track may come
// back, together with the second input's error; the third must not replace it.
TEST(PlayerTrack, ConversionStopsAtTheFirstFailure) {
  std::vector<PlaybackTrackInput> inputs = {
      mono_input(constant(10, 0.1f)),
      {std::nullopt, share_track_source({ChannelLayout::channels(0), {}, kRate, false})},
      mono_input(constant(10, 0.1f), 0),
  };
  PreparedTracks p = prepare_playback_tracks(inputs, kRate);
  EXPECT_EQ(p.tracks.size(), 1u);
  ASSERT_TRUE(p.error);
  EXPECT_EQ(p.error->to_string(), "unsupported channel layout: playback needs at least one source channel");

  // Converted alone, the third input does fail, which shows that the batch above stopped before
  // reaching it.
  PreparedTracks zero_rate = prepare_playback_tracks({inputs[2]}, kRate);
  ASSERT_TRUE(zero_rate.error);
  EXPECT_EQ(zero_rate.error->to_string(), "unsupported sample rate: 0");
}

// Both tracks are made from one source, and the weak pointer observes its lifetime without
// extending it.
TEST(PlayerTrack, SharedSourceLivesUntilTheLastTrackLetsGo) {
  std::weak_ptr<const TrackSource> watch;
  {
    auto source = share_track_source({ChannelLayout::mono(), constant(8, 0.5f), kRate, false});
    watch = source;
    auto a = convert_player_track({"a", source}, kRate);
    auto b = convert_player_track({"b", source}, kRate);
    // From here only the two tracks keep the source alive. Assigning an error to a destroys its
    // track, so b is the sole owner when it is read.
    source.reset();
    a = base_core::unexpected(AudioOutputError{});
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(sample_at(*b, 3.0).first, 0.5f);
  }
  EXPECT_TRUE(watch.expired());
}

TEST(AudioOutputError, TextsOfEveryCase) {
  using Kind = AudioOutputError::Kind;
  EXPECT_EQ(AudioOutputError::start_timed_out(5000).to_string(), "audio stream start timed out after 5000 ms");
  EXPECT_EQ(AudioOutputError::with_text(Kind::DeviceError, "x").to_string(), "audio device error: x");
  EXPECT_EQ(AudioOutputError::with_text(Kind::InvalidInput, "y").to_string(), "invalid input: y");
  EXPECT_EQ(AudioOutputError::allocation_failed("left playback channel", 400).to_string(),
            "audio allocation failed for left playback channel (400 bytes requested)");
  // Errors from the resampler keep their kind and text when they are carried over.
  EXPECT_EQ(AudioOutputError::from(pcm_core::ResampleError::backend_unavailable("z")).to_string(), "backend unavailable: z");
  EXPECT_EQ(AudioOutputError::from(pcm_core::ResampleError::resample_failed("r")).kind, Kind::ResampleFailed);
  // The expected text is taken from the standard library because its wording differs between
  // platforms.
  EXPECT_EQ(AudioOutputError::io_error(std::make_error_code(std::errc::io_error)).to_string(),
            "io error: " + std::make_error_code(std::errc::io_error).message());
}

}  // namespace
}  // namespace playback_core
