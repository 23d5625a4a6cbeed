/*
 * Starts playback on fake devices and checks what the returned handle reports: refusals with their
 * exact texts, positions after known buffer sizes, a lost device, and a thread count back at the
 * fixture's baseline. The usual order is to install a host, start, take its last stream, pump it
 * by hand and read the status. One test uses a paced device that calls back by itself. The final
 * one leaves the device out and calls playback_output_startup directly, reading errors from a
 * shared report slot.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fake_output.hpp"
#include "tolvane_engine/playback/playback_output.hpp"
#include "tolvane_engine/playback/start_playback.hpp"

namespace tolvane_engine {
namespace {

using audio_out_core::FakeDeviceSpec;
using audio_out_core::SampleFormat;
using audio_out_core::StreamConfiguration;
using playback_core::PlaybackTrackInput;
using playback_core::TransportState;
using testing::stereo_tone;

class StartPlayback : public testing::FakeOutputTest {};

std::vector<PlaybackTrackInput> one_track(std::uint32_t rate, std::size_t frames) {
  return {{"tone", stereo_tone(rate, frames, 440.0f)}};
}

TransportState playing() {
  TransportState t;
  t.playing = true;
  return t;
}

TEST_F(StartPlayback, RefusesWhatCannotPlayAndLeavesNoThread) {
  install();
  auto none = start_playback({}, {}, playing(), 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "invalid input: playback needs at least one track");
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_) << "no worker was started";

  struct Case {
    const char* what;
    std::vector<PlaybackTrackInput> tracks;
    std::string error;
  };
  // One buffer has a valid rate but no samples and the other has samples but rate 0, so each case
  // trips a different check.
  pcm_core::AudioBuffer empty{pcm_core::ChannelLayout::stereo(), {}, 48000, false};
  pcm_core::AudioBuffer rateless{pcm_core::ChannelLayout::mono(), std::vector<float>(100, 0.1f), 0, false};
  Case cases[] = {
      {"no frames", {{"a", playback_core::share_track_source(empty)}, {"b", playback_core::share_track_source(empty)}},
       "invalid input: the playback tracks contained no playable samples"},
      {"no rate", {{"a", playback_core::share_track_source(rateless)}}, "unsupported sample rate: 0"},
  };
  for (Case& c : cases) {
    auto started = start_playback({}, std::move(c.tracks), playing(), 0);
    ASSERT_FALSE(started) << c.what;
    EXPECT_EQ(started.error().to_string(), c.error) << c.what;
    EXPECT_EQ(tolvane_testing::thread_count(), baseline_) << c.what << ": the worker was joined";
  }

  // From here on there is no default device, so valid tracks fail at the device step and the error
  // is of kind DeviceError.
  install_no_device();
  auto device = start_playback({}, one_track(48000, 4800), playing(), 0);
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().to_string(), "audio device error: no default output device available");
  EXPECT_EQ(device.error().kind, playback_core::AudioOutputError::Kind::DeviceError);
}

TEST_F(StartPlayback, PlaysOnASixChannelSixteenBitDeviceAtItsOwnRate) {
  FakeDeviceSpec spec;
  spec.default_config = StreamConfiguration{6, 44100, audio_out_core::BufferSizeRange{64, 4096}, SampleFormat::I16};
  auto host = install(spec);
  audio_out_core::OutputRequest request;
  request.sample_rate = 48000;  // the device has no such range: it plays at its own rate
  auto handle = start_playback(request, one_track(48000, 4800), playing(), 300);
  ASSERT_TRUE(handle) << handle.error().to_string();
  // Read before any buffer is pumped, so position, rate and playing come from the start itself.
  const PlaybackOutputStatus first = handle->status();
  EXPECT_EQ(first.position, 300u);
  EXPECT_EQ(first.sample_rate, 44100u);
  EXPECT_TRUE(first.playing);
  EXPECT_FALSE(first.finished);
  EXPECT_FALSE(first.error);
  EXPECT_EQ(handle->stream().channels, 6);

  auto stream = host->last_stream();
  std::vector<std::int16_t> buffer(6 * 512);
  double heard = 0.0;
  // The 4,800-frame track becomes 4,410 frames at 44.1 kHz, at most nine buffers of 512. The limit
  // of 20 keeps a playback that never finishes from hanging the test.
  for (int i = 0; i < 20 && !handle->status().finished; ++i) {
    ASSERT_TRUE(stream->pump(std::span(buffer)));
    for (std::size_t f = 0; f < 512; ++f) {
      heard += std::abs(buffer[6 * f]) + std::abs(buffer[6 * f + 1]);
      // The stereo mix goes to the first two channels; the other four must be exactly zero in each
      // frame.
      for (std::size_t c = 2; c < 6; ++c) ASSERT_EQ(buffer[6 * f + c], 0);
    }
  }
  EXPECT_TRUE(handle->status().finished) << "0.1 s at 48 kHz is about 4400 frames at 44.1 kHz";
  EXPECT_FALSE(handle->status().playing);
  EXPECT_GT(heard, 0.0);

  handle->set_position(std::numeric_limits<std::uint64_t>::max());
  // The largest frame number is stored one lower, which keeps the maximum itself out of
  // seek_request. No pump has run since, so the request is still there to read.
  EXPECT_EQ(handle->shared()->seek_request.load(), std::numeric_limits<std::uint64_t>::max() - 1);
  handle->stop();
  EXPECT_TRUE(stream->dropped());
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
  // The same device opens again.
  auto again = start_playback({}, one_track(48000, 4800), playing(), 0);
  // Opening it a second time shows that stop() gave the device up.
  EXPECT_TRUE(again) << again.error().to_string();
}

TEST_F(StartPlayback, TransportSeekAndPitchReachTheCallback) {
  auto host = install();
  // A default transport is not playing, so the first buffer has to be silent and the position must
  // stay at 0.
  TransportState paused;
  auto handle = start_playback({}, one_track(48000, 48000), paused, 0);
  ASSERT_TRUE(handle);
  auto stream = host->last_stream();
  std::vector<float> buffer(2 * 512);
  ASSERT_TRUE(stream->pump(std::span(buffer)));
  EXPECT_EQ(handle->status().position, 0u);
  for (float v : buffer) ASSERT_EQ(v, 0.0f) << "paused";

  // Seek, transport and pitch are all set before one pump, and that single callback has to apply
  // them before rendering: 24,000 + 512 = 24,512.
  handle->set_position(24000);
  handle->publish_transport(playing());
  handle->pitch()->set_for_speed(0.0f, 1.0f);
  ASSERT_TRUE(stream->pump(std::span(buffer)));
  EXPECT_EQ(handle->status().position, 24512u);
  EXPECT_TRUE(handle->status().playing);
  // Frame 24,000 is 0.5 s, exactly 220 cycles of 440 Hz, so the cosine is at its peak and the
  // sample is about 0.5. It matches only if the output starts right at the target, with no fade.
  EXPECT_FLOAT_EQ(buffer[0], 0.5f * std::cos(6.2831853f * 440.0f * 0.5f));
}

TEST_F(StartPlayback, ALostDeviceIsReportedAndNothingCallsBackAfterStop) {
  auto host = install();
  auto handle = start_playback({}, one_track(48000, 48000), playing(), 0);
  ASSERT_TRUE(handle);
  auto stream = host->last_stream();
  std::vector<float> buffer(2 * 512);
  ASSERT_TRUE(stream->pump(std::span(buffer)));
  stream->lose_device();
  const PlaybackOutputStatus lost = handle->status();
  EXPECT_EQ(lost.error, std::optional<std::string>("device lost"));
  EXPECT_FALSE(lost.playing);
  // The position reached before the loss is kept: one buffer of 512 frames.
  EXPECT_EQ(lost.position, 512u);
  EXPECT_FALSE(stream->pump(std::span(buffer)));
  handle->stop();
  // The refused pump above did not reach the callback, so the count stays at the one buffer that
  // was rendered.
  EXPECT_EQ(stream->callbacks(), 1u);
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
  // A stopped handle does nothing.
  handle->publish_transport(playing());
  handle->set_position(3);
  // The pitch control is gone after stop(), so a caller that may hold a stopped handle has to
  // check for null.
  EXPECT_EQ(handle->pitch(), nullptr);
}

TEST_F(StartPlayback, TwoHundredStartsAndStopsOnAPacedDevice) {
  FakeDeviceSpec spec;
  spec.paced = true;
  auto host = install(spec);
  auto tracks = one_track(48000, 4800);
  for (int i = 0; i < 200; ++i) {
    auto handle = start_playback({}, tracks, playing(), 0);
    ASSERT_TRUE(handle) << i << ": " << handle.error().to_string();
    // Ten of the 200 rounds wait until callbacks are known to be running; the others may stop
    // before the first one, so both timings are covered.
    if (i % 20 == 0) {
      ASSERT_TRUE(host->last_stream()->wait_for_callbacks(2, std::chrono::seconds(60)));
    }
    handle->publish_transport(playing());
    handle->stop();
  }
  // One stream per start, and none may still be held open after its stop.
  EXPECT_EQ(host->streams().size(), 200u);
  for (const auto& stream : host->streams()) ASSERT_TRUE(stream->dropped());
  EXPECT_TRUE(threads_back());
}

TEST_F(StartPlayback, StartUpRecordsOnlyTheFirstEffectsError) {
  install();
  auto slot = std::make_shared<ReportSlot>();
  PlaybackStartupRequest request;
  request.transport = playing();
  request.tracks = {{"a", stereo_tone(48000, 4800, 440.0f)}, {"b", stereo_tone(48000, 4800, 220.0f)}};
  fx_core::TrackEffects good;
  good.bypassed = false;
  good.low_shelf_gain_db = 3.0f;
  fx_core::TrackEffects bad = good;
  bad.low_shelf_gain_db = 40.0f;
  // Two tracks but three settings: index 1 has a bad value and index 2 has no track. The report
  // must name the first problem, index 1, and not the later one.
  request.track_effects = {good, bad, good};
  request.report = slot;
  audio_out_core::StreamReady stream{"fake", 48000, 512, 2};
  auto renderer = playback_output_startup(request, stream);
  // A bad effects setting is reported but does not prevent a renderer from being returned.
  ASSERT_TRUE(renderer);
  ASSERT_TRUE(slot->report && slot->report->error);
  // rfind with start 0 tests only the prefix, so the detail after it may change freely.
  EXPECT_EQ(slot->report->error->to_string().rfind("invalid input: invalid track effects setting: ", 0), 0u)
      << slot->report->error->to_string();
  EXPECT_EQ(slot->report->playable_tracks, 2u);

  // Copying the request copies the pointer to its report slot, so each copy gets a slot of its
  // own; otherwise the runs would write into the same one.
  PlaybackStartupRequest low = request;
  low.report = std::make_shared<ReportSlot>();
  // A valid setting, so the only thing left to refuse is the rate, one below the lower limit of
  // 8,000.
  low.track_effects = {good};
  playback_output_startup(low, audio_out_core::StreamReady{"fake", 7999, 512, 2});
  EXPECT_EQ(low.report->report->error->to_string(),
            "invalid input: track effects require a sample rate in 8000..=384000 Hz, received 7999");

  PlaybackStartupRequest beyond = request;
  beyond.report = std::make_shared<ReportSlot>();
  // All three values are valid here, which brings out the index error that the bad value hid in
  // the first run.
  beyond.track_effects = {good, good, good};
  playback_output_startup(beyond, stream);
  EXPECT_EQ(beyond.report->report->error->to_string(), "invalid input: track effects index 2 is outside the 2 prepared slots");
}

}  // namespace
}  // namespace tolvane_engine
