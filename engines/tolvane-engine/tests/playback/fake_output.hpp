#pragma once
// A fake output device installed as the default for one test, with promotion made harmless
// (pumped callbacks run on the test's own thread).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio_out_core/fake_host.hpp"
#include "audio_out_core/promotion.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "playback_core/track_source.hpp"
#include "tolvane_testing/threads.hpp"

namespace tolvane_engine::testing {

inline bool no_promotion(std::uint32_t, std::uint32_t) { return false; }

class FakeOutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    baseline_ = tolvane_testing::settled_thread_count();
    audio_out_core::set_promotion_hook(&no_promotion);
  }
  void TearDown() override {
    audio_out_core::set_default_output_host(nullptr);
    audio_out_core::set_promotion_hook(nullptr);
  }

  std::shared_ptr<audio_out_core::FakeHost> install(audio_out_core::FakeDeviceSpec spec = {}) {
    auto host = std::make_shared<audio_out_core::FakeHost>(std::vector<audio_out_core::FakeDeviceSpec>{std::move(spec)});
    audio_out_core::set_default_output_host(host);
    return host;
  }
  void install_no_device() {
    audio_out_core::set_default_output_host(
        std::make_shared<audio_out_core::FakeHost>(std::vector<audio_out_core::FakeDeviceSpec>{}, std::nullopt));
  }

  bool threads_back() const { return tolvane_testing::wait_for_thread_count(baseline_, std::chrono::seconds(60)); }

  std::size_t baseline_ = 0;
};

// `frames` of a stereo tone at `rate`, left at `hz`, right an octave up.
inline std::shared_ptr<const playback_core::TrackSource> stereo_tone(std::uint32_t rate, std::size_t frames, float hz) {
  pcm_core::AudioBuffer b{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * frames), rate, false};
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    b.samples[2 * i] = 0.5f * std::cos(6.2831853f * hz * t);
    b.samples[2 * i + 1] = 0.25f * std::cos(6.2831853f * 2 * hz * t);
  }
  return playback_core::share_track_source(std::move(b));
}

}  // namespace tolvane_engine::testing
