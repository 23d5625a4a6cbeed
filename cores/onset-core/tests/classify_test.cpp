#include <gtest/gtest.h>

#include <vector>

#include "onset_core/classify.hpp"

namespace {

using namespace onset_core;

// A pitched low-mid hit at frame 5 whose tail (frames 12..21 at 44100 Hz) rings at `pitch_hz`.
std::vector<FrameFeatures> pitched_hit(float pitch_hz, float peakiness) {
  std::vector<FrameFeatures> records(40);
  FrameFeatures& onset = records[5];
  onset[field::E1] = 0.01f;
  onset[field::E2] = 0.02f;
  onset[field::dE1] = 0.01f;
  onset[field::dE2] = 0.02f;
  onset[field::low_peakiness] = peakiness;
  for (std::size_t k = 6; k < 30; ++k) {
    records[k][field::E1] = 0.008f;
    records[k][field::E2] = 0.01f;
    records[k][field::low_peak_hz] = pitch_hz;
  }
  return records;
}

TEST(ClassifyHit, PitchedLowHitsBecomeTomsByTailPitch) {
  struct Case {
    float pitch_hz;
    float peakiness;
    DrumKitPiece piece;
  };
  const Case cases[] = {
      {80, 3, DrumKitPiece::LowTom},  {109, 3, DrumKitPiece::LowTom},  {110, 3, DrumKitPiece::MidTom},
      {151, 3, DrumKitPiece::MidTom}, {152, 3, DrumKitPiece::HighTom}, {290, 3, DrumKitPiece::HighTom},
      {291, 3, DrumKitPiece::Snare},  {150, 2.1f, DrumKitPiece::Snare},
  };
  HitContext context;
  context.mid_found = true;
  context.mid_strength = 0.7f;
  for (const Case& c : cases) {
    const auto records = pitched_hit(c.pitch_hz, c.peakiness);
    const HitCandidates out = classify_percussion_hit(records, 5, context, 0.62f, 44100);
    ASSERT_EQ(out.count, 1u) << c.pitch_hz;
    EXPECT_EQ(out.items[0].piece, c.piece) << c.pitch_hz << " " << c.peakiness;
  }
}

TEST(ClassifyHit, AlwaysReturnsACandidate) {
  const std::vector<FrameFeatures> silent(3);
  for (std::size_t w = 0; w < silent.size(); ++w) {
    EXPECT_GE(classify_percussion_hit(silent, w, HitContext{}, 0.62f, 44100).count, 1u) << w;
  }
}

TEST(HitDuration, FollowsTheDecayUnderThePieceCeiling) {
  struct Case {
    DrumKitPiece piece;
    std::size_t decay_after;  // frames until the measure falls below 16 %; 0: never
    std::uint32_t rate;
    std::uint64_t ms;
  };
  const Case cases[] = {
      {DrumKitPiece::Kick, 0, 44100, 203},    // 35 frames, the 210 ms ceiling
      {DrumKitPiece::Crash, 0, 44100, 644},   // 111 frames
      {DrumKitPiece::Kick, 1, 44100, 28},     // one frame is 5.8 ms: raised to the floor
      {DrumKitPiece::Kick, 10, 44100, 58},
      {DrumKitPiece::Snare, 10, 44100, 58},   // E2 + E4 measure
      {DrumKitPiece::Kick, 0, 0, 2000},
  };
  for (const Case& c : cases) {
    std::vector<FrameFeatures> records(200);
    for (std::size_t k = 0; k < records.size(); ++k) {
      const bool decayed = c.decay_after != 0 && k >= 3 + c.decay_after;
      const float level = decayed ? 0.01f : 1.0f;
      records[k][field::E0] = records[k][field::E2] = records[k][field::E5] = level;
    }
    EXPECT_EQ(estimate_hit_duration(c.piece, records, 3, c.rate), c.ms) << static_cast<int>(c.piece) << " " << c.decay_after;
  }
}

TEST(Articulation, FollowsVelocityAndTheRideTail) {
  std::vector<FrameFeatures> records(60);
  for (auto& r : records) r[field::air_flatness] = 0.9f;
  struct Case {
    DrumKitPiece piece;
    std::uint8_t velocity;
    DrumArticulation articulation;
  };
  const Case cases[] = {
      {DrumKitPiece::Snare, 48, DrumArticulation::Ghost},  {DrumKitPiece::Snare, 49, DrumArticulation::Normal},
      {DrumKitPiece::Kick, 30, DrumArticulation::Normal},  {DrumKitPiece::Kick, 112, DrumArticulation::Accent},
      {DrumKitPiece::Ride, 40, DrumArticulation::Normal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detected_articulation(c.piece, c.velocity, records, 5, 44100), c.articulation) << int(c.velocity);
  }
  // A dark ride attack with no tail is a bell.
  records[5][field::air_flatness] = 0.3f;
  records[5][field::E5] = 1.0f;
  EXPECT_EQ(detected_articulation(DrumKitPiece::Ride, 90, records, 5, 44100), DrumArticulation::Bell);
  for (std::size_t k = 6; k < 60; ++k) records[k][field::E5] = 0.8f;  // a ringing tail stays a plain ride
  EXPECT_EQ(detected_articulation(DrumKitPiece::Ride, 90, records, 5, 44100), DrumArticulation::Normal);
}

TEST(HighBandSustain, StopsAtTheNextAttack) {
  std::vector<FrameFeatures> records(60);
  records[0][field::E6] = 1.0f;
  for (std::size_t k = 1; k < 60; ++k) records[k][field::E6] = 0.5f;
  EXPECT_FLOAT_EQ(high_band_sustain(records, 0, 60, 145, 44100), 0.5f);
  for (std::size_t k = 15; k < 60; ++k) records[k][field::E6] = 1.0f;  // new attack at frame 15
  EXPECT_FLOAT_EQ(high_band_sustain(records, 0, 60, 145, 44100), 0.5f);
  EXPECT_EQ(high_band_sustain(records, 50, 60, 145, 44100), 0.0f);  // window past the end
}

}  // namespace
