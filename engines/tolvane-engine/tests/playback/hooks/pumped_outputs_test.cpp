// The device callbacks of a playback and an audition output, pumped on this thread for every
// sample format, allocate, free and lock nothing while the control side keeps changing things.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio_out_core/fake_host.hpp"
#include "audio_out_core/promotion.hpp"
#include "callback_counters.hpp"
#include "tolvane_engine/playback/audition_output.hpp"
#include "tolvane_engine/playback/start_playback.hpp"

namespace tolvane_engine {
namespace {

using audio_out_core::SampleFormat;
using callback_counters::Counts;
using callback_counters::CountingScope;

std::atomic<int> promotions{0};
// The count has to rise while buffers are being pumped inside a counting scope, so the hook does
// no more than an atomic add.
bool counted_promotion(std::uint32_t, std::uint32_t) {
  promotions.fetch_add(1);
  return false;
}

pcm_core::AudioBuffer tone(std::uint32_t rate, std::size_t frames) {
  pcm_core::AudioBuffer b{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * frames), rate, false};
  // The index runs over interleaved samples, so left and right are neighbouring steps of one sine
  // that peaks at 0.3.
  for (std::size_t i = 0; i < 2 * frames; ++i) b.samples[i] = 0.3f * std::sin(0.01f * static_cast<float>(i));
  return b;
}

TEST(PumpedOutputs, EveryFormatFillsWithoutAllocatingFreeingOrLocking) {
  audio_out_core::set_promotion_hook(&counted_promotion);
  for (SampleFormat format : audio_out_core::kSampleFormats) {
    const std::string name(audio_out_core::sample_format_name(format));
    audio_out_core::FakeDeviceSpec spec;
    spec.default_config = audio_out_core::StreamConfiguration{6, 48000, audio_out_core::BufferSizeRange{16, 8192}, format};
    auto host = std::make_shared<audio_out_core::FakeHost>(std::vector<audio_out_core::FakeDeviceSpec>{spec});
    // Replaced for each format, so both outputs opened below land on this round's six-channel
    // device.
    audio_out_core::set_default_output_host(host);

    playback_core::TransportState first;
    first.playing = true;
    first.loop_enabled = true;
    // Without a loop the 1,000 buffers of 1,000 frames, about 20.8 s at 48 kHz, would run far past
    // the two-second track and end in silence.
    first.loop_end_frame = 48000;
    first.gains = {1.0f, 0.5f};
    std::vector<playback_core::PlaybackTrackInput> tracks = {{"a", playback_core::share_track_source(tone(48000, 96000))},
                                                             {"b", playback_core::share_track_source(tone(44100, 44100))}};
    auto playback = start_playback({}, tracks, first, 0);
    ASSERT_TRUE(playback) << name << ": " << playback.error().to_string();
    // Taken before the audition device opens, since last_stream() then returns the audition's
    // stream.
    auto playback_stream = host->last_stream();
    auto audition = open_audition_device();
    ASSERT_TRUE(audition) << name << ": " << audition.error();
    auto audition_stream = host->last_stream();

    std::atomic<bool> done{false};
    // This thread opens no CountingScope, so its own allocations and locks stay out of the totals.
    std::thread control([&] {
      for (std::uint64_t tick = 0; !done.load(std::memory_order_acquire); ++tick) {
        playback_core::TransportState t = first;
        t.speed = tick % 3 == 0 ? 0.75 : 1.0;
        // A fresh copy of first each tick, so one gain moves and the other returns to its starting
        // value: tick 13 sets gains[1] to 0.3.
        t.gains[tick % 2] = 0.1f * static_cast<float>(tick % 10);
        playback->publish_transport(t);
        playback->pitch()->set_for_speed(0.0f, t.speed);
        // The multiplier scatters the targets over frames 0 to 95,999: tick 7 seeks to 55,433 and
        // tick 14 to 14,866.
        if (tick % 7 == 0) playback->set_position((tick * 7919) % 96000);
        if (tick % 4 == 0) {
          // 3,000 frames span three device buffers, so voices both start and finish while the
          // pumping goes on.
          audition->play(pcm_core::AudioBuffer{pcm_core::ChannelLayout::mono(), std::vector<float>(3000, 0.2f), 48000, false});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });

    // Device buffers of 1000 frames: a whole chunk and a shorter one each time, with an instant.
    std::vector<std::byte> bytes(1000 * 6 * audio_out_core::sample_bytes(format));
    // The length counts samples, 6,000 for 1,000 six-channel frames, while the storage above is
    // sized in bytes.
    const audio_out_core::OutputBuffer buffer{format, bytes.data(), 1000 * 6};
    audio_out_core::OutputTiming timing;
    timing.callback = std::chrono::steady_clock::now();
    timing.playback = timing.callback + std::chrono::milliseconds(30);
    const int before_promotions = promotions.load();
    // Read outside the scope and on the pumping thread, as is the later reading, so the difference
    // covers only the pumps.
    const Counts before = callback_counters::counts();
    for (int i = 0; i < 1000; ++i) {
      CountingScope scope;
      ASSERT_TRUE(playback_stream->pump(buffer, timing));
      ASSERT_TRUE(audition_stream->pump(buffer, timing));
    }
    const Counts after = callback_counters::counts();
    // The control thread uses playback, audition and done by reference, so it must be joined
    // before playback stops and these locals go away.
    done.store(true, std::memory_order_release);
    control.join();
    EXPECT_EQ(after.allocations - before.allocations, 0) << name;
    EXPECT_EQ(after.frees - before.frees, 0) << name;
    EXPECT_EQ(after.locks - before.locks, 0) << name;
    EXPECT_EQ(promotions.load() - before_promotions, 2) << name << ": each stream asked once";
    EXPECT_GT(playback->status().position, 0u) << name;
    playback->stop();
  }
  // Host and hook are process-wide; resetting them keeps this test's device and counter out of
  // later tests.
  audio_out_core::set_default_output_host(nullptr);
  audio_out_core::set_promotion_hook(nullptr);
}

}  // namespace
}  // namespace tolvane_engine
