#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "onset_core/classify.hpp"

namespace {

using namespace onset_core;

// A pitched low-mid hit at frame 5 whose tail (frames 12..21 at 44100 Hz) rings at `pitch_hz`;
// with `rings` false its body is choked after 30 ms, as a snare's wires do.
std::vector<FrameFeatures> pitched_hit(float pitch_hz, float peakiness, bool rings = true) {
  std::vector<FrameFeatures> records(40);
  FrameFeatures& onset = records[5];
  onset[field::E1] = 0.01f;
  onset[field::E2] = 0.02f;
  onset[field::dE1] = 0.01f;
  onset[field::dE2] = 0.02f;
  onset[field::low_peakiness] = peakiness;
  for (std::size_t k = 6; k < 30; ++k) {
    const float level = rings || k < 10 ? 1.0f : 0.1f;
    records[k][field::E1] = 0.008f * level;
    records[k][field::E2] = 0.01f * level;
    records[k][field::low_peak_hz] = pitch_hz;
  }
  return records;
}

TEST(ClassifyHit, PitchedLowHitsBecomeTomsByTailPitch) {
  struct Case {
    float pitch_hz;
    float peakiness;
    DrumKitPiece piece;
    bool rings = true;
  };
  const Case cases[] = {
      {80, 3, DrumKitPiece::LowTom},  {109, 3, DrumKitPiece::LowTom},  {110, 3, DrumKitPiece::MidTom},
      {151, 3, DrumKitPiece::MidTom}, {152, 3, DrumKitPiece::HighTom}, {290, 3, DrumKitPiece::HighTom},
      {291, 3, DrumKitPiece::Snare},  {150, 2.1f, DrumKitPiece::Snare},
      // A snare's body is as pitched as a tom's but its wires choke it: a snare, at any pitch.
      {200, 3, DrumKitPiece::Snare, false}, {130, 3, DrumKitPiece::Snare, false},
  };
  HitContext context;
  context.mid_found = true;
  context.mid_strength = 0.7f;
  for (const Case& c : cases) {
    const auto records = pitched_hit(c.pitch_hz, c.peakiness, c.rings);
    const HitCandidates out = classify_percussion_hit(records, 5, context, 0.62f, 44100);
    ASSERT_EQ(out.count, 1u) << c.pitch_hz;
    EXPECT_EQ(out.items[0].piece, c.piece) << c.pitch_hz << " " << c.peakiness;
  }
}

// Onset frame 5 of 40 records with the given values; frames 6..30 hold the tail values.
struct FieldValue {
  std::size_t field;
  float value;
};
std::vector<FrameFeatures> hit_with(const std::vector<FieldValue>& onset, const std::vector<FieldValue>& tail) {
  std::vector<FrameFeatures> records(40);
  for (const FieldValue& fv : onset) records[5][fv.field] = fv.value;
  for (std::size_t k = 6; k <= 30; ++k) {
    for (const FieldValue& fv : tail) records[k][fv.field] = fv.value;
  }
  return records;
}

TEST(ClassifyHit, MixedHitsFollowTheRuleOrder) {
  using namespace field;
  using P = DrumKitPiece;
  // A deep kick body: 50 Hz tail, strong low rise.
  const std::vector<FieldValue> kick = {{E0, 0.2f}, {dE0, 0.2f}, {dE1, 0.05f}};
  const std::vector<FieldValue> kick_tail = {{E0, 0.05f}, {low_peak_hz, 50}};
  // A snare-like mid hit without a pitched body; the high-band gate stays shut (R2 well above R4).
  const std::vector<FieldValue> snare = {{E2, 0.03f}, {dE2, 0.03f}, {dE4, 0.05f}, {R2, 0.02f}, {dR2, 0.02f},
                                         {R4, 0.001f}, {dR4, 0.001f}};
  // A pitched 200 Hz body.
  const std::vector<FieldValue> tom = {{E2, 0.04f}, {dE1, 0.02f}, {dE2, 0.04f}, {R2, 0.02f}, {dR2, 0.02f},
                                       {low_peakiness, 3}};
  const std::vector<FieldValue> tom_tail = {{E2, 0.01f}, {low_peak_hz, 200}};
  const auto with = [](std::vector<FieldValue> a, const std::vector<FieldValue>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<FieldValue> onset;
    std::vector<FieldValue> tail;
    bool low, mid, high;
    std::vector<P> pieces;
  };
  const Case cases[] = {
      // Without mid evidence a kick skips the snare stage; its hat needs 9 % of the low rise.
      {"kick and hat", with(kick, {{dE5, 0.02f}, {dE6, 0.02f}, {R6, 0.01f}}), kick_tail, true, false, true,
       {P::Kick, P::ClosedHat}},
      {"kick, hat too weak", with(kick, {{dE5, 0.01f}, {dE6, 0.01f}}), kick_tail, true, false, true, {P::Kick}},
      // A beater's click rises at 2.8-6.5 kHz only: no cymbal unless the air band rises too.
      {"kick click", with(kick, {{dE5, 0.04f}, {dR5, 0.01f}, {dR6, 0.0005f}, {R6, 0.01f}}), kick_tail, true, false,
       true, {P::Kick}},
      {"kick and hat with air", with(kick, {{dE5, 0.04f}, {dR5, 0.01f}, {dR6, 0.001f}, {R6, 0.01f}}), kick_tail, true,
       false, true, {P::Kick, P::ClosedHat}},
      // Mid evidence whose snap is weak against the low rise goes on to the hat stage.
      {"kick with a weak snap", with(kick, {{dE2, 0.01f}, {dE4, 0.01f}, {dE5, 0.04f}, {R6, 0.01f}}), kick_tail, true,
       true, true, {P::Kick, P::ClosedHat}},
      // A snare takes a hat only through its own high-to-snap test; the hat stage never runs after it.
      {"snare and hat", with(snare, {{dE5, 0.01f}, {dR6, 0.01f}, {R6, 0.01f}}), {}, false, true, true,
       {P::Snare, P::ClosedHat}},
      {"snare, hat below the ratio", with(snare, {{dE5, 0.01f}, {dR6, 0.002f}, {R6, 0.01f}}), {}, false, true, true,
       {P::Snare}},
      // The tom test comes before the snare test; a weak hat beside a tom is its own overtone.
      {"tom", with(tom, {{dE5, 0.01f}}), tom_tail, true, true, true, {P::HighTom}},
      {"tom and hat", with(tom, {{dE5, 0.03f}, {R6, 0.01f}}), tom_tail, true, true, true, {P::HighTom, P::ClosedHat}},
      // No band evidence at all: the fallbacks.
      {"low rise only", kick, kick_tail, false, false, false, {P::Kick}},
      {"high rise only", {{dE5, 0.03f}, {R6, 0.01f}}, {}, false, false, false, {P::ClosedHat}},
      {"mid rise only", snare, {}, false, false, false, {P::Snare}},
  };
  for (const Case& c : cases) {
    HitContext context;
    context.low_found = c.low;
    context.mid_found = c.mid;
    context.high_found = c.high;
    context.low_strength = c.low ? 0.7f : 0.0f;
    context.mid_strength = c.mid ? 0.7f : 0.0f;
    context.high_strength = c.high ? 0.7f : 0.0f;
    context.high_p90 = 1.0f;  // far above these rises: no crash
    const auto records = hit_with(c.onset, c.tail);
    const HitCandidates out = classify_percussion_hit(records, 5, context, 0.62f, 44100);
    std::vector<P> pieces;
    for (const HitCandidate& h : out.view()) pieces.push_back(h.piece);
    EXPECT_EQ(pieces, c.pieces) << c.name;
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
      {DrumKitPiece::Kick, 30, DrumArticulation::Normal},  {DrumKitPiece::Kick, 127, DrumArticulation::Normal},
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

TEST(ClassifyCymbal, ARideRingsSteadyAHatsRingFalls) {
  // A high-band stroke at frame 5 whose ring decays with time constant `frames`; every case still
  // rings past 0.12 of its attack at 120-240 ms.
  struct Case {
    double frames;
    DrumKitPiece piece;
  };
  const Case cases[] = {
      {1e9, DrumKitPiece::Ride},     // steady
      {40, DrumKitPiece::Ride},      // 70-100 ms about 1.3 times 130-160 ms
      {20, DrumKitPiece::OpenHat},   // about 1.7 times: a hat ringing on
  };
  for (const Case& c : cases) {
    std::vector<FrameFeatures> records(60);
    records[5][field::E5] = 1.0f;
    records[5][field::R5] = 1.0f;
    records[5][field::R6] = 0.5f;
    for (std::size_t k = 6; k < records.size(); ++k) {
      records[k][field::E5] = static_cast<float>(0.8 * std::exp(-static_cast<double>(k - 6) / c.frames));
    }
    const FrameFeatures peak = build_peak_window(records, 5);
    EXPECT_EQ(classify_cymbal(records, 5, peak, 10.0f, false, 44100), c.piece) << c.frames;
  }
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
