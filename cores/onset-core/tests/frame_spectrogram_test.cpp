// The frame net's spectrogram: where hits and tones land, and that layout, rate and level do not
// change what it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "onset_core/frame_spectrogram.hpp"

namespace {

using namespace onset_core;
using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;

AudioBuffer mono(std::vector<float> x, std::uint32_t rate = 44100) {
  return AudioBuffer{ChannelLayout::mono(), std::move(x), rate, false};
}

// The same signal on every channel, frame after frame or channel after channel.
AudioBuffer copies(const std::vector<float>& x, std::size_t channels, bool planar, std::uint32_t rate = 44100) {
  std::vector<float> s(x.size() * channels);
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (std::size_t c = 0; c < channels; ++c) s[planar ? c * x.size() + i : i * channels + c] = x[i];
  }
  return AudioBuffer{ChannelLayout::from_count(channels), std::move(s), rate, planar};
}

FrameSpectrogram spectrogram_of(const AudioBuffer& audio) {
  auto s = compute_frame_spectrogram(audio);
  EXPECT_TRUE(s.has_value());
  return s ? std::move(*s) : FrameSpectrogram{};
}

float level_sum(const FrameSpectrogram& s, std::size_t k) {
  float sum = 0.0f;
  for (std::size_t b = 0; b < kFrameBands; ++b) sum += s.level(k, b);
  return sum;
}

float rise_sum(const FrameSpectrogram& s, std::size_t k) {
  float sum = 0.0f;
  for (std::size_t b = 0; b < kFrameBands; ++b) sum += s.rise(k, b);
  return sum;
}

float max_difference(const FrameSpectrogram& a, const FrameSpectrogram& b) {
  if (a.values.size() != b.values.size()) return INFINITY;
  float worst = 0.0f;
  for (std::size_t i = 0; i < a.values.size(); ++i) worst = std::max(worst, std::fabs(a.values[i] - b.values[i]));
  return worst;
}

// Decaying tones and clicks, as a function of time, so any rate can sample the same sound.
std::vector<float> tones_and_clicks(std::uint32_t rate, double seconds) {
  std::vector<float> x(static_cast<std::size_t>(seconds * rate));
  const double tones[][3] = {{0.2, 80, 0.6}, {0.7, 440, 0.4}, {1.1, 2500, 0.3}, {1.4, 9000, 0.2}};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0.0;
    for (const auto& tone : tones) {
      if (t >= tone[0]) v += tone[2] * std::sin(2 * std::numbers::pi * tone[1] * (t - tone[0])) * std::exp(-(t - tone[0]) / 0.3);
    }
    x[i] = static_cast<float>(v);
  }
  for (const double at : {0.5, 0.9, 1.7}) {
    if (at < seconds) x[static_cast<std::size_t>(at * rate)] += 0.9f;
  }
  return x;
}

TEST(FrameSpectrogram, ClicksLandOnTheFramesNearestThem) {
  for (const std::uint32_t rate : {44100u, 48000u}) {
    std::vector<float> x(rate * 3, 0.0f);
    const double times[] = {0.25, 0.8137, 1.5, 2.2049};
    for (const double t : times) x[static_cast<std::size_t>(std::lround(t * rate))] = 0.7f;
    const FrameSpectrogram s = spectrogram_of(mono(x, rate));
    ASSERT_EQ(s.frames, 300u);
    for (const double t : times) {
      const auto nearest = static_cast<std::size_t>(std::lround(t * kFrameRate));
      std::size_t loudest = nearest - 4;
      for (std::size_t k = nearest - 4; k <= nearest + 4; ++k) {
        if (level_sum(s, k) > level_sum(s, loudest)) loudest = k;
      }
      EXPECT_EQ(loudest, nearest) << rate << " Hz, click at " << t;
      // It rises into the click and not after it; far from it there is nothing.
      EXPECT_GT(rise_sum(s, nearest) + rise_sum(s, nearest - 1), 1.0f) << t;
      EXPECT_EQ(rise_sum(s, nearest + 1), 0.0f) << t;
      EXPECT_EQ(level_sum(s, nearest + 12), 0.0f) << t;
    }
  }
}

TEST(FrameSpectrogram, ASineLandsInTheBandOfItsFrequency) {
  constexpr std::uint32_t rate = 44100;
  const double bin_hz = double{rate} / kFrameWindow;
  for (const double hz : {45.0, 120.0, 250.0, 1000.0, 3100.0, 8000.0, 15000.0}) {
    std::vector<float> x(rate);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / rate));
    const FrameSpectrogram s = spectrogram_of(mono(x, rate));
    std::size_t loudest = 0;
    for (std::size_t b = 0; b < kFrameBands; ++b) {
      if (s.level(50, b) > s.level(50, loudest)) loudest = b;
    }
    std::size_t nearest = 0;
    for (std::size_t b = 0; b < kFrameBands; ++b) {
      if (std::fabs(std::log(frame_band_centre_hz(b) / hz)) < std::fabs(std::log(frame_band_centre_hz(nearest) / hz))) {
        nearest = b;
      }
    }
    // Where bands are narrower than a bin, the loudest is the band on the loudest bin's frequency.
    const double band_step_hz = frame_band_centre_hz(nearest + 1) - frame_band_centre_hz(nearest);
    if (band_step_hz > bin_hz) {
      EXPECT_EQ(loudest, nearest) << hz << " Hz";
    } else {
      EXPECT_LE(std::fabs(frame_band_centre_hz(loudest) - hz), bin_hz) << hz << " Hz";
    }
    // Bands an octave and four bins (past the window's leakage) away are far below it.
    for (std::size_t b = 0; b < kFrameBands; ++b) {
      const double centre = frame_band_centre_hz(b);
      if (std::fabs(std::log2(centre / hz)) > 1.0 && std::fabs(centre - hz) > 4 * bin_hz) {
        EXPECT_LT(s.level(50, b), 0.1f * s.level(50, loudest)) << hz << " Hz band " << b;
      }
    }
  }
}

TEST(FrameSpectrogram, EveryLayoutOfTheSameSignalReadsAlike) {
  const std::vector<float> x = tones_and_clicks(44100, 2.0);
  const FrameSpectrogram one = spectrogram_of(mono(x));
  ASSERT_EQ(one.frames, 200u);
  struct Case {
    std::size_t channels;
    bool planar;
  };
  for (const Case c : {Case{2, false}, Case{2, true}, Case{4, false}, Case{4, true}, Case{6, false}}) {
    EXPECT_LE(max_difference(one, spectrogram_of(copies(x, c.channels, c.planar))), 1e-5f)
        << c.channels << " channels, planar " << c.planar;
  }
}

TEST(FrameSpectrogram, RatesReadAlike) {
  const FrameSpectrogram at44 = spectrogram_of(mono(tones_and_clicks(44100, 2.0), 44100));
  const FrameSpectrogram at48 = spectrogram_of(mono(tones_and_clicks(48000, 2.0), 48000));
  ASSERT_EQ(at44.frames, at48.frames);
  double total = 0.0;
  float worst = 0.0f;
  for (std::size_t i = 0; i < at44.values.size(); ++i) {
    const float d = std::fabs(at44.values[i] - at48.values[i]);
    total += d;
    worst = std::max(worst, d);
  }
  EXPECT_LT(total / static_cast<double>(at44.values.size()), 0.01);
  // The window spans 46 ms at one rate and 43 at the other, so a tone's leakage into the bands a
  // few bins off it differs (0.34 beside the 80 Hz tone); a band read off by one would be far more.
  EXPECT_LT(worst, 0.4f);
}

TEST(FrameSpectrogram, QuietSongsAreLevelledUpToFortyDecibels) {
  // One second of sound, then a second of silence where a lone spike may set the peak.
  const std::vector<float> x = tones_and_clicks(44100, 1.0);
  auto song = [&](float gain, float spike) {
    std::vector<float> y(2 * x.size(), 0.0f);
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = gain * x[i];
    y[y.size() - 4410] = spike;
    return spectrogram_of(mono(std::move(y)));
  };
  auto first_second = [](FrameSpectrogram s) {
    s.values.resize(100 * kFrameValues);
    return s;
  };
  EXPECT_LE(max_difference(song(1.0f, 0.0f), song(0.02f, 0.0f)), 1e-4f);
  // Too quiet for +40 dB to bring it to -1 dBFS: it reads as the song 40 dB up, unlevelled (a
  // spike at -1 dBFS keeps the gain at 1).
  EXPECT_LE(max_difference(first_second(song(1e-5f, 0.0f)), first_second(song(1e-3f, 0.891251f))), 1e-4f);
  EXPECT_GT(max_difference(first_second(song(1.0f, 0.0f)), first_second(song(1e-5f, 0.0f))), 0.5f);
}

TEST(FrameSpectrogram, SilenceAndShortBuffers) {
  struct Case {
    AudioBuffer audio;
    std::size_t frames;
  };
  const Case cases[] = {
      {mono(std::vector<float>(44100, 0.0f)), 100},
      {mono(std::vector<float>(44101, 0.0f)), 101},
      {mono({0.5f}), 1},
      {mono(std::vector<float>(10, 0.3f), 48000), 1},
      {copies(std::vector<float>(481, -0.2f), 2, false, 48000), 2},
      {mono({}), 0},
      {mono({0.5f, 0.5f}, 0), 0},
      {AudioBuffer{ChannelLayout::channels(0), {}, 44100, false}, 0},
  };
  for (const Case& c : cases) {
    const FrameSpectrogram s = spectrogram_of(c.audio);
    EXPECT_EQ(s.frames, c.frames) << c.audio.samples.size() << " samples at " << c.audio.sample_rate;
    EXPECT_EQ(s.values.size(), c.frames * kFrameValues);
    for (const float v : s.values) ASSERT_TRUE(std::isfinite(v) && v >= 0.0f);
  }
  const FrameSpectrogram silence = spectrogram_of(cases[0].audio);
  EXPECT_TRUE(std::all_of(silence.values.begin(), silence.values.end(), [](float v) { return v == 0.0f; }));
  // Ten samples still read as sound, and frame 0 has no frame before it to rise from.
  const FrameSpectrogram pulse = spectrogram_of(cases[3].audio);
  EXPECT_GT(pulse.level(0, 0), 0.2f);
  EXPECT_EQ(rise_sum(pulse, 0), 0.0f);
}

TEST(FrameSpectrogram, ACancelledTokenGivesNothing) {
  const AudioBuffer audio = mono(tones_and_clicks(44100, 1.0));
  base_core::CancelToken token;
  ASSERT_TRUE(compute_frame_spectrogram(audio, &token).has_value());
  token.cancel();
  EXPECT_FALSE(compute_frame_spectrogram(audio, &token).has_value());
  EXPECT_FALSE(compute_frame_spectrogram(mono({}), &token).has_value());
}

}  // namespace
