/*
 * Tests the tempo estimate on made signals: silence for the errors, and click trains whose rate is
 * known for the results. The error table checks the message texts and which error wins when
 * several apply. The last test feeds the same clicks as stereo and as mono and expects one tempo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bpm_core/tempo.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace {

using bpm_core::TempoConfig;

// Decaying clicks every `period_ms`.
std::vector<float> clicks(double period_ms, double seconds, std::uint32_t rate = 44100) {
  std::vector<float> x(static_cast<std::size_t>(seconds * rate), 0.0f);
  // Must come to at least one sample, or the loop below would not move on.
  const auto period = static_cast<std::size_t>(period_ms / 1000.0 * rate);
  for (std::size_t start = 0; start < x.size(); start += period) {
    for (std::size_t i = 0; i < 2000 && start + i < x.size(); ++i) {
      // The sign changes with each sample, so the click swings around zero. After 2000 samples the
      // decay has reached about 0.001, so the cut is small.
      x[start + i] = std::exp(-static_cast<float>(i) / 300.0f) * ((i % 2) ? 0.8f : -0.8f);
    }
  }
  return x;
}

TEST(EstimateTempo, RejectsBadConfigurationsInOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  base_core::CancelToken cancelled;
  cancelled.cancel();
  struct Case {
    std::size_t samples;
    std::uint32_t rate;
    TempoConfig config;
    const char* text;  // nullptr: no text
  };
  // The first row breaks several rules at once, and the sample rate must be reported. 1024 + 512 *
  // 25 samples make 26 frames, so the longest lag is 25, one short of the 26 that 200 BPM needs.
  // The last row is the same silence as the one before, but the token is read at the first frame,
  // so cancelling wins.
  const Case cases[] = {
      {0, 0, {0, 0, nan, 0}, "sample rate must be greater than zero"},
      {44100, 44100, {1024, 512, nan, 200}, "BPM range is invalid"},
      {44100, 44100, {1024, 512, 0, 200}, "BPM range is invalid"},
      {44100, 44100, {1024, 512, 200, 200}, "BPM range is invalid"},
      {44100, 44100, {0, 512, 60, 200}, "frame_size and hop_size must be positive"},
      {1000, 44100, {1024, 512, 60, 200}, "audio is shorter than one analysis frame"},
      {1024 + 512 * 25, 44100, {1024, 512, 60, 200}, "audio is too short for the requested BPM range"},
      {44100 * 3, 44100, {1024, 512, 60, 200}, nullptr},  // silence has no periodicity
      {44100 * 3, 44100, {1024, 512, 60, 200, &cancelled}, "operation cancelled"},
  };
  for (const Case& c : cases) {
    const std::vector<float> x(c.samples, 0.0f);
    const auto result = bpm_core::estimate_tempo_mono(x, c.rate, c.config);
    ASSERT_FALSE(result) << c.samples;
    const auto text = bpm_core::message(result.error());
    if (c.text) {
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, c.text);
    } else {
      EXPECT_FALSE(text);
    }
  }
}

TEST(EstimateTempo, FindsTheClickRate) {
  struct Case {
    double period_ms;
    float bpm;
  };
  // Lags are whole hops of 11.6 ms: periods of 43, 52 and 30 hops, the last near the top of the range.
  const Case cases[] = {{43 * 512 / 44.1, 120.2f}, {52 * 512 / 44.1, 99.4f}, {30 * 512 / 44.1, 172.3f}};
  for (const Case& c : cases) {
    const auto result = bpm_core::estimate_tempo_mono(clicks(c.period_ms, 8), 44100, {});
    ASSERT_TRUE(result) << c.period_ms;
    // The tolerance is narrower than one lag: 43 hops give 120.2 BPM and 44 give 117.5. For the
    // first case twice the period, 86 hops, is also in range, but it has fewer pairs to add up.
    EXPECT_NEAR(result->bpm, c.bpm, 0.1f) << c.period_ms;
    EXPECT_GT(result->confidence, 0.0f);
    EXPECT_LE(result->confidence, 1.0f);
  }
}

TEST(EstimateTempo, MixesStereoDownFirst) {
  const auto mono = clicks(500, 6);
  pcm_core::AudioBuffer stereo;
  stereo.layout = pcm_core::ChannelLayout::stereo();
  stereo.sample_rate = 44100;
  // Samples are interleaved, left then right. Read as mono, the 22050 samples between clicks would
  // become 44100 and the tempo would come out near 60 BPM instead of 120.
  for (float v : mono) {
    stereo.samples.push_back(v);
    stereo.samples.push_back(v);
  }
  const auto a = bpm_core::estimate_tempo(stereo, {});
  const auto b = bpm_core::estimate_tempo_mono(mono, 44100, {});
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(a->bpm, b->bpm);
}

}  // namespace
