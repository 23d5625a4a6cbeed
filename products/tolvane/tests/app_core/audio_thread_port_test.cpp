/*
 * Plays the demo project through a real AudioThreadPort whose default output is a fake host. No
 * hardware drives the fake stream, so the test pumps it by hand and watches the reported position
 * advance. Work that finishes later is awaited by polling. The fixture installs the host and the
 * promotion hook before the port exists and removes both after the test.
 */
#include "tolvane_app_core/ports/audio_thread_port.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio_out_core/fake_host.hpp"
#include "audio_out_core/promotion.hpp"
#include "tolvane_engine/domain/demo_project.hpp"

namespace tolvane_app_core {
namespace {

bool no_promotion(std::uint32_t, std::uint32_t) { return false; }

class AudioThreadPortTest : public ::testing::Test {
protected:
  void SetUp() override {
    audio_out_core::set_promotion_hook(&no_promotion);
    audio_out_core::set_default_output_host(host_);
  }
  void TearDown() override {
    // Both settings live outside the fixture, so they are cleared to keep this fake host from
    // reaching later tests.
    audio_out_core::set_default_output_host(nullptr);
    audio_out_core::set_promotion_hook(nullptr);
  }

  // The list holds one device with default values. As a member initializer it runs before SetUp,
  // which hands the host on.
  std::shared_ptr<audio_out_core::FakeHost> host_ =
      std::make_shared<audio_out_core::FakeHost>(std::vector<audio_out_core::FakeDeviceSpec>{{}});
};

// Generous: the machine may be loaded.
bool eventually(const std::function<bool()>& condition) {
  // The condition is tried before the deadline is looked at, so one that already holds returns
  // without sleeping. It is called again about every millisecond and may therefore do work of its
  // own, as the pumping below does.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(AudioThreadPortTest, PlaysTheDemoOnTheDefaultDeviceAndAnswersThroughThePort) {
  AudioThreadPort port;
  // Atomic so that the count holds even if the callback comes from another thread.
  std::atomic<int> repaints{0};
  port.start([&] { repaints.fetch_add(1); });
  auto demo = port.build_demo_stems(tolvane_engine::build_demo_score());
  ASSERT_TRUE(demo);
  ASSERT_EQ(demo->stems.size(), 2u);

  tolvane_engine::ProjectState project = tolvane_engine::build_demo_project();
  project.playback_position_ms = 1000;
  const TransportPosition started =
      port.play(project, std::make_shared<const pcm_core::AudioBuffer>(demo->mix), demo->stems, 1);
  EXPECT_EQ(started.position_ms, 1000u);
  EXPECT_TRUE(started.playing);
  EXPECT_TRUE(port.is_playing());
  // Waiting for both streams fixes the order the rest relies on: last_stream() and streams()[1]
  // are the playback.
  ASSERT_TRUE(eventually([&] { return host_->streams().size() == 2; })) << "the audition output, then the playback";
  EXPECT_EQ(port.sample_rate(), 48000u);

  // The test runs the device: the position moves past the start once the stream is fed.
  std::vector<float> buffer(host_->last_stream()->period_frames() * 2);
  PlaybackStatus status;
  ASSERT_TRUE(eventually([&] {
    // Each try feeds one period and then takes the status, so the status that ends the wait is the
    // one checked below.
    host_->last_stream()->pump(std::span(buffer));
    status = port.take_status();
    return status.position_ms > 1000;
  }));
  EXPECT_EQ(status.playing, true);
  EXPECT_FALSE(status.error);
  EXPECT_GT(repaints.load(), 0);

  project.playing = true;
  project.playback_position_ms = 1000;
  const std::vector<float> levels = port.stem_levels(project);
  ASSERT_EQ(levels.size(), project.mixer.stems.size());

  port.audition(score_core::DrumKitPiece::Snare, score_core::DrumArticulation::Normal, 100);
  port.stop();
  EXPECT_FALSE(port.is_playing());
  // is_playing() turns false at once, but the stream may be dropped a little later, so this is
  // awaited.
  EXPECT_TRUE(eventually([&] { return host_->streams()[1]->dropped(); }));
  const PlaybackStatus stopped = port.take_status();
  EXPECT_EQ(stopped.position_ms, 0u);
  EXPECT_EQ(stopped.playing, false);
}

}  // namespace
}  // namespace tolvane_app_core
