/*
 * Tests the master bus and the track strip, from settings to sound. Settings are first sanitized:
 * bad numbers become defaults and others are pulled into range. The chain is then run frame by
 * frame, both disabled and with its stages on, to check the output bound and that a reset leaves
 * no sound behind. The strip tests check the gains and high-pass coefficients that applying
 * settings leaves in it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fx_core/master_chain.hpp"

namespace fx_core {
namespace {

TEST(MasterEffects, AllNaNSanitizesToTheDefaults) {
  MasterEffects all_nan;
  // The list of pointers lets one loop spoil the float settings. A new float setting needs an
  // entry here and an expectation below.
  for (float* f : {&all_nan.reverb_mix, &all_nan.reverb_decay, &all_nan.reverb_damping, &all_nan.low_gain_db,
                   &all_nan.mid_gain_db, &all_nan.high_gain_db, &all_nan.drive, &all_nan.width, &all_nan.highpass_hz,
                   &all_nan.comp_threshold_db, &all_nan.comp_ratio, &all_nan.comp_makeup_db, &all_nan.ceiling}) {
    *f = NAN;
  }
  all_nan.effects_enabled = true;
  const MasterEffects s = sanitize_master_effects(all_nan);
  EXPECT_EQ(s.reverb_mix, 0.16f);
  EXPECT_EQ(s.reverb_decay, 0.54f);
  EXPECT_EQ(s.reverb_damping, 0.48f);
  EXPECT_EQ(s.low_gain_db, 0.0f);
  EXPECT_EQ(s.mid_gain_db, 0.0f);
  EXPECT_EQ(s.high_gain_db, 0.0f);
  EXPECT_EQ(s.drive, 0.0f);
  EXPECT_EQ(s.width, 1.0f);
  EXPECT_EQ(s.highpass_hz, 0.0f);
  EXPECT_EQ(s.comp_threshold_db, -15.5f);
  EXPECT_EQ(s.comp_ratio, 2.2f);
  EXPECT_EQ(s.comp_makeup_db, 1.2f);
  EXPECT_EQ(s.ceiling, 0.94f);
  EXPECT_TRUE(s.effects_enabled) << "flags pass unchanged";
}

TEST(MasterEffects, HighPassIsOffOrWithinItsRange) {
  struct Case {
    float in;
    float out;
  };
  // Low values switch the filter off, while 30 is raised to the lowest working frequency, 60, and
  // 500 is cut to 220.
  for (const Case& c : {Case{15, 0}, Case{20, 0}, Case{30, 60}, Case{150, 150}, Case{500, 220}}) {
    MasterEffects m;
    m.highpass_hz = c.in;
    EXPECT_EQ(sanitize_master_effects(m).highpass_hz, c.out) << c.in;
  }
  EXPECT_EQ(clamp_frequency(85.0f, 44100.0f), 85.0f);
  // The upper limit is 0.44 of the rate: 0.44 * 44100 = 19404.
  EXPECT_EQ(clamp_frequency(25000.0f, 44100.0f), 19404.0f);
}

TEST(MasterChain, DisabledChainClampsTheMainBusAndIgnoresSends) {
  MasterChain chain(48000.0f, MasterEffects{});
  // Both sends are at full level, so the reverb would hold nonzero samples if the disabled chain
  // fed it.
  const auto [l, r] = chain.process(1.7f, -0.25f, 1.0f, 1.0f);
  EXPECT_EQ(l, 1.0f);
  EXPECT_EQ(r, -0.25f);
  EXPECT_EQ(chain.reverb().nonzero_samples(), 0u);
}

TEST(MasterChain, EnabledChainStaysUnderItsCeilingAndResetSilencesIt) {
  MasterEffects m;
  m.effects_enabled = true;
  m.compressor_enabled = true;
  m.drive = 0.8f;
  m.width = 1.5f;
  m.highpass_hz = 120.0f;
  m.low_gain_db = 4.0f;
  m.ceiling = 0.8f;
  MasterChain chain(48000.0f, m);
  for (int i = 0; i < 48000; ++i) {
    // The channels are exact opposites, so the main signal is all stereo difference, and its peak
    // of 1.5 lies well above the ceiling.
    const float x = 1.5f * std::sin(0.03f * static_cast<float>(i));
    const auto [l, r] = chain.process(x, -x, x, x);
    ASSERT_LE(std::fabs(l), 0.8f);
    ASSERT_LE(std::fabs(r), 0.8f);
  }
  EXPECT_GT(chain.reverb().nonzero_samples(), 0u);
  EXPECT_GT(chain.meter().peak_left, 0.0f);
  reset_master_chain(chain);
  EXPECT_EQ(chain.reverb().nonzero_samples(), 0u);
  EXPECT_EQ(chain.limiter_gain(), 1.0f);
  // Silence in must give exact silence out, which fails if any stage kept part of the earlier
  // signal.
  const auto [l, r] = chain.process(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);
}

TEST(TrackStrip, PanGainsAreConstantPowerCappedAtOnePointOneEight) {
  struct Case {
    float pan;
    float left;
    float right;
  };
  // A constant-power law with gain 1 at the centre would reach about 1.414 at a hard pan, and the
  // cap holds it at 1.18. A NaN pan counts as centre.
  for (const Case& c : {Case{0.0f, 1.0f, 1.0f}, Case{1.0f, 0.0f, 1.18f}, Case{-1.0f, 1.18f, 0.0f}, Case{NAN, 1.0f, 1.0f}}) {
    TrackStrip strip(48000.0f);
    apply_track_strip(strip, {c.pan, 0.0f, 0.0f});
    EXPECT_NEAR(strip.gain_left, c.left, 1e-6f) << c.pan;
    EXPECT_NEAR(strip.gain_right, c.right, 1e-6f) << c.pan;
  }
  TrackStrip centre(48000.0f);
  apply_track_strip(centre, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(centre.gain_left, 1.0f);
  EXPECT_EQ(centre.gain_right, 1.0f);
}

TEST(TrackStrip, HighPassIsRedesignedOnlyForAMoveOverAQuarterHertz) {
  TrackStrip strip(48000.0f);
  apply_track_strip(strip, {0.0f, 100.0f, 0.0f});
  const BiquadCoefficientsF32 at_100 = strip.highpass;
  apply_track_strip(strip, {0.0f, 100.2f, 0.0f});
  EXPECT_EQ(strip.highpass, at_100);
  EXPECT_EQ(strip.designed_highpass_hz, 100.0f);
  // The move is measured from the designed 100 Hz, not from the last request of 100.2. Otherwise
  // this step would count as 0.1 and a slow sweep would never redesign the filter.
  apply_track_strip(strip, {0.0f, 100.3f, 0.0f});
  EXPECT_NE(strip.highpass, at_100);
  EXPECT_EQ(sanitize_track_strip({0.0f, 10.0f, 2.0f}).highpass_hz, 0.0f);
  EXPECT_EQ(sanitize_track_strip({0.0f, 900.0f, 2.0f}).highpass_hz, 260.0f);
  EXPECT_EQ(sanitize_track_strip({0.0f, 900.0f, 2.0f}).send, 1.0f);
}

}  // namespace
}  // namespace fx_core
