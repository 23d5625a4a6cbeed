/*
 * Shows first that the counters react to new, delete, a mutex lock and, with the sanitizer hooks,
 * malloc and free; a zero from them would mean nothing otherwise. Then it renders 10,000 buffers
 * of 512 frames through the track renderer and the one-shot renderer and expects no total to move.
 * Meanwhile a control thread publishes transport, speed, seeks, voices and effects about once a
 * millisecond. Scopes wrap the render calls alone, and some output is summed so that pure silence
 * cannot pass.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "callback_counters.hpp"
#include "playback_core/pitch_corrected_renderer.hpp"
#include "tolvane_engine/playback/oneshot_renderer.hpp"

namespace tolvane_engine {
namespace {

using callback_counters::Counts;
using callback_counters::CountingScope;
using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;
using playback_core::TransportState;

constexpr std::uint32_t kRate = 48000;

AudioBuffer tone(ChannelLayout layout, std::uint32_t rate, std::size_t frames, float hz) {
  const std::uint64_t channels = layout.channel_count();
  AudioBuffer b{layout, std::vector<float>(frames * channels), rate, false};
  for (std::size_t i = 0; i < frames; ++i) {
    // Channel c runs at c + 1 times the base rate, so the channels differ. There is no factor of
    // 2π, so hz acts as radians per second: 2000 gives about 318 cycles.
    for (std::uint64_t c = 0; c < channels; ++c) b.samples[i * channels + c] = 0.2f * std::sin(hz * (c + 1) * i / rate);
  }
  return b;
}

TEST(CallbackCounters, SeeAllocationsFreesAndLocksInsideTheScope) {
  const Counts before = callback_counters::counts();
  std::mutex m;
  {
    CountingScope scope;
    auto* p = new std::vector<int>(10);
    delete p;
    m.lock();
    m.unlock();
  }
  const Counts after = callback_counters::counts();
  EXPECT_GT(after.allocations, before.allocations);
  EXPECT_GT(after.frees, before.frees);
  EXPECT_GT(after.locks, before.locks);
  // Without the hooks a direct malloc or free leaves the totals alone, so these checks would fail.
  if (callback_counters::malloc_hooks_installed()) {
    const Counts mark = callback_counters::counts();
    {
      CountingScope scope;
      void* volatile block = std::malloc(32);  // volatile: the pair must not be optimised away
      std::free(block);
    }
    EXPECT_GT(callback_counters::counts().allocations, mark.allocations);
    EXPECT_GT(callback_counters::counts().frees, mark.frees);
  }
}

TEST(RenderWithoutAllocation, TenThousandBuffersUnderConstantControl) {
  // Without a sanitizer allocator only malloc and free called directly go unseen; the
  // allocation operators and locks are counted in every build.
  // Four tracks: a mono and a stereo source at the output rate, a 44.1 kHz one, and five channels.
  std::vector<playback_core::PlaybackTrackInput> inputs;
  inputs.push_back({"mono", playback_core::share_track_source(tone(ChannelLayout::mono(), kRate, 3 * kRate, 2000))});
  inputs.push_back({"stereo", playback_core::share_track_source(tone(ChannelLayout::stereo(), kRate, 4 * kRate, 1500))});
  inputs.push_back({"other rate", playback_core::share_track_source(tone(ChannelLayout::stereo(), 44100, 2 * 44100, 900))});
  // One second long, so this track runs out inside the loop from 0.5 s to 2 s while others still
  // sound.
  inputs.push_back({"five", playback_core::share_track_source(tone(ChannelLayout::channels(5), kRate, kRate, 700))});
  playback_core::PreparedTracks prepared = playback_core::prepare_playback_tracks(inputs, kRate);
  ASSERT_FALSE(prepared.error);

  TransportState first;
  first.gains = {1.0f, 0.8f, 0.6f, 0.4f};
  first.speed = 0.75;
  first.loop_enabled = true;
  first.loop_start_frame = kRate / 2;
  first.loop_end_frame = 2 * kRate;
  first.playing = true;
  playback_core::PreparedPlayer player = playback_core::prepare_player(kRate, std::move(prepared.tracks), first, 0);
  // The player splits in two: the controls stay with the control thread and the renderer moves
  // into the pitch-corrected one.
  playback_core::PlayerControls controls = std::move(player.controls);
  playback_core::PitchCorrectedRenderer renderer(kRate, std::move(player.renderer));
  renderer.pitch()->set_for_speed(0.0f, 0.75);
  VoiceChannel voices = VoiceChannel::create();
  OneShotRenderer oneshot(voices.receiver);

  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> published{0};
  std::thread control([&] {
    std::uint64_t tick = 0;
    while (!done.load(std::memory_order_acquire)) {
      TransportState t = first;
      t.gains[tick % 4] = 0.1f * static_cast<float>(tick % 10);
      // The loop, speed and pause cycles have different lengths (300, 500 and 700 ticks), so their
      // combinations keep shifting. The loop is on for 200 ticks of each 300.
      t.loop_enabled = tick % 300 < 200;
      t.speed = tick % 500 < 400 ? 0.75 : 1.25;
      t.playing = tick % 700 != 699;
      controls.transport.publish(std::move(t));
      // The same rule as t.speed above, so the transport and the pitch stage are told the same
      // speed.
      renderer.pitch()->set_for_speed(0.0f, tick % 500 < 400 ? 0.75 : 1.25);
      // Targets spread over four seconds, the longest track: tick 37 gives 293,003 % 192,000 =
      // frame 101,003.
      if (tick % 37 == 0) controls.shared->request_seek((tick * 7919) % (4 * kRate));
      // Lengths run from 2,400 to 5,399 frames, so voices end at varied points inside a buffer.
      if (tick % 5 == 0) voices.sender.send(tone(ChannelLayout::mono(), kRate, 2400 + tick % 3000, 3000));
      if (tick % 101 == 0) {
        fx_core::TrackEffects fx;
        // Tick 0 sends bypassed settings, 101 active ones, 202 bypassed again. As 101 % 4 is 1,
        // the track also steps by one each time, so tracks 0 and 2 get bypassed settings and 1 and
        // 3 active ones.
        fx.bypassed = tick % 202 == 0;
        fx.compressor_enabled = true;
        fx.low_shelf_gain_db = 6.0f;
        controls.track_effects[tick % 4].publish(fx);
      }
      published.fetch_add(1, std::memory_order_relaxed);
      ++tick;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // Allocated ahead of the first scope, so the buffers themselves are not counted.
  std::vector<float> left(512), right(512), audition_left(512), audition_right(512);
  double heard = 0.0;
  double auditioned = 0.0;
  const Counts before = callback_counters::counts();
  for (int buffer = 0; buffer < 10'000; ++buffer) {
    {
      // Closed before the sums below, so only the two render calls are measured.
      CountingScope scope;
      renderer.render(left, right);
      oneshot.render(audition_left, audition_right);
    }
    heard += std::fabs(left[100]);
    auditioned += std::fabs(audition_left[0]);
  }
  const Counts after = callback_counters::counts();
  done.store(true, std::memory_order_release);
  // Joined before the published count is read and before the objects the thread refers to are
  // destroyed.
  control.join();

  EXPECT_EQ(after.allocations - before.allocations, 0);
  EXPECT_EQ(after.frees - before.frees, 0);
  EXPECT_EQ(after.locks - before.locks, 0);
  EXPECT_GT(published.load(), 10u) << "the control thread ran alongside";
  EXPECT_GT(heard, 0.0);
  EXPECT_GT(auditioned, 0.0);
}

}  // namespace
}  // namespace tolvane_engine
