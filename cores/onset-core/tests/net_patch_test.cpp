#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "onset_core/frame_features.hpp"
#include "onset_core/net_patch.hpp"

namespace {

using namespace onset_core;

constexpr float kPi = 3.14159265f;

// The band whose edges hold `hz`, from the edges' own definition (30 Hz to 16 kHz, geometric).
std::size_t band_of(double hz) {
  return static_cast<std::size_t>(kNetBands * std::log(hz / 30.0) / std::log(16000.0 / 30.0));
}
double band_centre_hz(std::size_t band) { return 30.0 * std::pow(16000.0 / 30.0, (band + 0.5) / kNetBands); }

std::vector<float> sine(double hz, std::uint32_t rate, std::size_t samples) {
  std::vector<float> x(samples);
  for (std::size_t i = 0; i < samples; ++i) x[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
  return x;
}

TEST(NetBands, ASineLandsInTheBandHoldingItsFrequency) {
  for (std::uint32_t rate : {44100u, 48000u}) {
    for (std::size_t band : {20u, 27u, 33u, 40u, 46u}) {
      const double hz = band_centre_hz(band);
      ASSERT_EQ(band_of(hz), band);
      const NetBands bands = compute_net_bands(sine(hz, rate, rate / 2), rate);
      ASSERT_GT(bands.frames, 20u);
      const std::size_t frame = bands.frames / 2;
      std::size_t loudest = 0;
      for (std::size_t k = 1; k < kNetBands; ++k) {
        if (bands.at(frame, k) > bands.at(frame, loudest)) loudest = k;
      }
      EXPECT_EQ(loudest, band) << rate << " Hz rate, " << hz << " Hz";
      EXPECT_NEAR(bands.at(frame, band), 1.0f, 1e-3f) << hz;
      // Two bands away the window's leakage is far down.
      EXPECT_LT(bands.at(frame, band - 3), 0.75f) << hz;
      if (band + 3 < kNetBands) {
        EXPECT_LT(bands.at(frame, band + 3), 0.75f) << hz;
      }
    }
  }
}

TEST(NetBands, RowsAreTheFrameRecordsFrames) {
  // One row per record, whatever the length.
  for (std::size_t samples : {1023u, 1024u, 1279u, 1280u, 44100u}) {
    const std::vector<float> x = sine(440.0, 44100, samples);
    const auto records = compute_frame_records(x, 44100);
    EXPECT_EQ(compute_net_bands(x, 44100).frames, records->size()) << samples;
  }
  // A click sits at the centre of frame 20's window: both read it loudest there, and the frames
  // that never see it read silence (0) in both.
  constexpr std::size_t kClickFrame = 20;
  std::vector<float> x(44100, 0.0f);
  const std::size_t at = kClickFrame * kHopSize + kFrameSize / 2 + 10;
  x[at] = 0.9f;
  const auto records = compute_frame_records(x, 44100);
  const NetBands bands = compute_net_bands(x, 44100);
  ASSERT_EQ(bands.frames, records->size());
  std::size_t by_record = 0, by_band = 0;
  float best_record = -1.0f, best_band = -1.0f;
  for (std::size_t i = 0; i < bands.frames; ++i) {
    float energy = 0.0f, level = 0.0f;
    for (std::size_t e = field::E0; e <= field::E6; ++e) energy += (*records)[i][e];
    for (std::size_t k = 0; k < kNetBands; ++k) level += bands.at(i, k);
    if (energy > best_record) best_record = energy, by_record = i;
    if (level > best_band) best_band = level, by_band = i;
    const bool sees_click = i * kHopSize <= at && at < i * kHopSize + kFrameSize;
    if (!sees_click) {
      EXPECT_EQ(level, 0.0f) << i;
      EXPECT_EQ(energy, 0.0f) << i;
    }
  }
  EXPECT_EQ(by_record, kClickFrame);
  EXPECT_EQ(by_band, kClickFrame);
}

// Two seconds of a kick-like thump, a snare-like burst and a ringing bell over a room's noise bed
// (about 45 dB down, as renders with a room or through MP3 have), peaking at `dbfs`.
std::vector<float> drum_render(float dbfs) {
  constexpr std::uint32_t rate = 44100;
  std::vector<float> x(2 * rate);
  std::uint32_t seed = 5;
  const auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float t = static_cast<float>(i) / rate;
    float v = 0.005f * noise();
    if (t >= 0.1f) v += 0.7f * std::sin(2 * kPi * 55.0f * t) * std::exp(-(t - 0.1f) / 0.15f);
    if (t >= 0.6f) v += 0.4f * noise() * std::exp(-(t - 0.6f) / 0.05f);
    if (t >= 1.1f) v += 0.2f * std::sin(2 * kPi * 3100.0f * t) * std::exp(-(t - 1.1f) / 0.4f);
    x[i] = v;
  }
  float peak = 0.0f;
  for (float v : x) peak = std::fmax(peak, std::fabs(v));
  const float gain = std::pow(10.0f, dbfs / 20.0f) / peak;
  for (float& v : x) v *= gain;
  return x;
}

TEST(NetPatch, IsAlikeAtMinusOneAndMinusTwentyDbfs) {
  const NetBands loud = compute_net_bands(drum_render(-1.0f), 44100);
  const NetBands quiet = compute_net_bands(drum_render(-20.0f), 44100);
  ASSERT_EQ(loud.frames, quiet.frames);
  NetPatch a{}, b{};
  float worst = 0.0f;
  for (std::uint64_t onset : {17u, 103u, 189u, 300u}) {
    fill_net_patch(loud, onset, a);
    fill_net_patch(quiet, onset, b);
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::fmax(worst, std::fabs(a[i] - b[i]));
  }
  EXPECT_LT(worst, 0.01f);
  // The thump keeps its place as the loudest: the level is relative, not flattened.
  fill_net_patch(loud, 17, a);
  EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.95f);
}

TEST(NetPatch, FramesOutsideTheRecordingReadZero) {
  std::vector<float> x = drum_render(-1.0f);
  x.resize(1024 + 99 * kHopSize);  // 100 frames
  const NetBands bands = compute_net_bands(x, 44100);
  ASSERT_EQ(bands.frames, 100u);
  struct Case {
    std::uint64_t onset;
    std::size_t first_inside;  // patch columns first_inside..last_inside read the recording
    std::size_t last_inside;
  };
  const Case cases[] = {
      {0, kNetFramesBefore, kNetFrames - 1},
      {3, kNetFramesBefore - 3, kNetFrames - 1},
      {50, 0, kNetFrames - 1},
      {99, 0, kNetFramesBefore},
      {107, 0, 0},
      {108, kNetFrames, 0},  // wholly after: nothing inside
  };
  NetPatch patch;
  for (const Case& c : cases) {
    patch.fill(-1.0f);
    fill_net_patch(bands, c.onset, patch);
    for (std::size_t j = 0; j < kNetFrames; ++j) {
      const bool inside = j >= c.first_inside && j <= c.last_inside;
      for (std::size_t k = 0; k < kNetBands; ++k) {
        const float want = inside ? bands.at(c.onset + j - kNetFramesBefore, k) : 0.0f;
        ASSERT_EQ(patch[k * kNetFrames + j], want) << "onset " << c.onset << " column " << j << " band " << k;
      }
    }
  }
}

TEST(NetBands, ACancelledTokenGivesNothing) {
  base_core::CancelToken token;
  token.cancel();
  const NetBands bands = compute_net_bands(drum_render(-1.0f), 44100, &token);
  EXPECT_EQ(bands.frames, 0u);
  EXPECT_TRUE(bands.values.empty());
}

}  // namespace
