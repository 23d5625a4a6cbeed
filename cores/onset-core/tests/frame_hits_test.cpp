/*
 * Checks how frame-by-frame logits become peaks and how peaks become drum events. The peak tests
 * hand short rows of logits straight to pick_frame_peaks. The event tests fill a grid with low
 * logits, raise bumps in it, pair it with a made-up spectrogram and pass both to frame_net_hits.
 * Frames stand 10 ms apart, so a bump on frame 50 is expected as an event at 500 ms.
 */
#include "onset_core/frame_hits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using onset_core::FrameNetActivations;
using onset_core::FrameNetPicking;
using onset_core::FrameSpectrogram;
using onset_core::kFrameNetOutputs;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// Column numbers within one frame's kFrameNetOutputs logits, so they have to follow the net's
// output order.
constexpr std::size_t kKick = 0, kSnare = 1, kRimshot = 2, kClosedHat = 4, kOpenHat = 6, kHighTom = 10, kMidTom = 11;

// Logits lie frame after frame. At -8 an untouched output stays well under the threshold of 0 that
// picking() sets.
FrameNetActivations quiet(std::size_t frames) {
  return FrameNetActivations{frames, std::vector<float>(frames * kFrameNetOutputs, -8.0f)};
}

// Logits are overwritten, not added, so a second strike on the same output within two frames would
// alter the first bump. A logit of 4 leaves shoulders of 1, still over the threshold of 0; they
// are not peaks only because the centre is higher.
void strike(FrameNetActivations& a, std::size_t output, std::size_t frame, float logit) {
  a.logits[frame * kFrameNetOutputs + output] = logit;
  // The net's peaks spread over a frame each side, as its targets do.
  if (frame > 0) a.logits[(frame - 1) * kFrameNetOutputs + output] = logit - 3.0f;
  if (frame + 1 < a.frames) a.logits[(frame + 1) * kFrameNetOutputs + output] = logit - 3.0f;
}

std::array<FrameNetPicking, kFrameNetOutputs> picking() {
  std::array<FrameNetPicking, kFrameNetOutputs> p{};
  // Threshold 0 and a minimum gap of 3 frames, the same for every output.
  p.fill(FrameNetPicking{0.0f, 3.0f});
  return p;
}

// A spectrogram with one band level everywhere but at the given frames, where every band rises.
FrameSpectrogram struck_spectrogram(std::size_t frames, const std::vector<std::pair<std::size_t, float>>& strokes) {
  FrameSpectrogram s;
  s.frames = frames;
  s.values.assign(frames * onset_core::kFrameValues, 0.0f);
  for (const auto& [frame, level] : strokes) {
    // Only the first kFrameBands values of a struck frame are set; the rest of its kFrameValues
    // stay 0.
    for (std::size_t b = 0; b < onset_core::kFrameBands; ++b) s.values[frame * onset_core::kFrameValues + b] = level;
  }
  return s;
}

TEST(FramePeaks, PicksLocalMaximaOverTheThresholdKeepingTheHigherOfTwoTooClose) {
  struct Case {
    const char* what;
    std::vector<float> logits;
    FrameNetPicking picking;
    std::vector<double> frames;
  };
  // In the too-close case the peaks on frames 1 and 3 are 2 frames apart where 3 are asked for, so
  // only the higher one on frame 3 is expected.
  const std::vector<Case> cases = {
      {"under the threshold", {-3, -1, -3}, {0.0f, 2.0f}, {}},
      {"one symmetric peak", {-3, 2, -3}, {0.0f, 2.0f}, {1.0}},
      {"two peaks apart", {-3, 2, -3, -3, -3, 1, -3}, {0.0f, 2.0f}, {1.0, 5.0}},
      {"two peaks too close: the higher stays", {-3, 1, -3, 3, -3}, {0.0f, 3.0f}, {3.0}},
      {"a plateau is one peak", {-3, 2, 2, -3}, {0.0f, 1.0f}, {1.5}},
      {"a peak on the last frame", {-3, -3, 2}, {0.0f, 2.0f}, {2.0}},
  };
  for (const Case& c : cases) {
    const auto peaks = onset_core::pick_frame_peaks(c.logits, c.picking);
    ASSERT_EQ(peaks.size(), c.frames.size()) << c.what;
    // Half a frame of slack lets the plateau over frames 1 and 2 be reported anywhere from 1 to 2.
    for (std::size_t i = 0; i < peaks.size(); ++i) EXPECT_NEAR(peaks[i].frame, c.frames[i], 0.5) << c.what;
  }
}

TEST(FramePeaks, APeakLeaningToOneSideLiesBetweenFrames) {
  // The left neighbour is far higher than the right, which pulls the peak left of frame 2: a
  // parabola through 0.5, 1 and -6 tops out near 1.57.
  const std::vector<float> logits = {-6.0f, 0.5f, 1.0f, -6.0f};
  const auto peaks = onset_core::pick_frame_peaks(logits, {0.0f, 2.0f});
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_GT(peaks[0].frame, 1.5);
  EXPECT_LT(peaks[0].frame, 2.0);
}

TEST(FrameNetHits, OneStrokePerPieceNamedByItsHighestOutputWithItsTimeAndLevel) {
  auto a = quiet(400);
  strike(a, kKick, 50, 4.0f);
  strike(a, kSnare, 100, 2.0f);
  strike(a, kRimshot, 101, 5.0f);  // the same stroke, heard as a rimshot
  strike(a, kClosedHat, 100, 3.0f);
  strike(a, kOpenHat, 200, 3.0f);
  strike(a, kClosedHat, 201, 1.0f);  // the open hat's own stroke
  strike(a, kMidTom, 300, 1.5f);
  strike(a, kHighTom, 300, 2.5f);  // one tom, split between two by the net
  const auto spectrogram = struck_spectrogram(400, {{50, 1.0f}, {100, 1.0f}, {101, 1.0f}, {200, 1.0f}, {300, 1.0f}});
  const auto events = onset_core::frame_net_hits(a, picking(), spectrogram, score_core::DrumEventSource::DrumStem);
  // Eight bumps make five events: snare with rimshot, open with closed hat, and the two toms each
  // fold into one, while the kick and the first closed hat stand alone.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].piece, DrumKitPiece::HighTom);
  EXPECT_EQ(events[4].timestamp_ms, 3000u);
  EXPECT_EQ(events[0].piece, DrumKitPiece::Kick);
  EXPECT_EQ(events[0].timestamp_ms, 500u);
  EXPECT_EQ(events[1].piece, DrumKitPiece::ClosedHat);
  EXPECT_EQ(events[1].timestamp_ms, 1000u);
  // The rimshot outvoted the snare's plain stroke a frame before it: one stroke between the two.
  EXPECT_EQ(events[2].piece, DrumKitPiece::Snare);
  EXPECT_EQ(events[2].articulation, DrumArticulation::Rimshot);
  EXPECT_NEAR(static_cast<double>(events[2].timestamp_ms), 1005.0, 5.0);
  // The open hat's stroke, heard a frame later as closed too, is one open hat.
  EXPECT_EQ(events[3].piece, DrumKitPiece::OpenHat);
  EXPECT_NEAR(static_cast<double>(events[3].timestamp_ms), 2000.0, 5.0);
  for (const auto& e : events) EXPECT_EQ(e.source, score_core::DrumEventSource::DrumStem);
}

TEST(FrameNetHits, ASoftStrokeAmongLoudOnesOfItsPieceReadsSofter) {
  auto a = quiet(1200);
  std::vector<std::pair<std::size_t, float>> strokes;
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t loud = 50 + 100 * k;
    strike(a, kSnare, loud, 4.0f);
    strokes.push_back({loud, 1.2f});
  }
  // Frame 525 falls between the loud strokes on 450 and 550, and is lower in both logit and band
  // level.
  strike(a, kSnare, 525, 2.0f);
  strokes.push_back({525, 0.2f});
  const auto spectrogram = struck_spectrogram(1200, strokes);
  const auto events = onset_core::frame_net_hits(a, picking(), spectrogram, score_core::DrumEventSource::Audio);
  ASSERT_EQ(events.size(), 11u);
  const auto soft = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.timestamp_ms == 5250; });
  ASSERT_NE(soft, events.end());
  for (const auto& e : events) {
    if (&e != &*soft) {
      EXPECT_GT(e.velocity, soft->velocity + 40) << e.timestamp_ms;
    }
  }
  EXPECT_EQ(soft->articulation, DrumArticulation::Ghost);
}

}  // namespace
