/*
 * Tests the track effects from the settings check to the running processor. A record is validated
 * both on creation and on update, and a refused one changes nothing. The processor starts idle
 * with default settings and passes its input untouched; once active, it glides gains in blocks and
 * fades between wet and dry. The later tests step it frame by frame to check those transitions,
 * the handling of NaN and infinity, and the reset.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "fx_core/track_effects.hpp"

namespace fx_core {
namespace {

// Gives the error text, or an empty string when the record is accepted, so one comparison covers
// both outcomes.
std::string refusal(const TrackEffects& s) {
  auto checked = validate_track_effects(s);
  return checked ? "" : to_string(checked.error());
}

TEST(TrackEffects, EachFieldIsRefusedByItsNameAndEdgesAreAccepted) {
  struct Case {
    const char* name;
    std::function<void(TrackEffects&)> change;
    const char* expected;
  };
  const Case cases[] = {
      {"low +12", [](TrackEffects& s) { s.low_shelf_gain_db = 12.0f; }, ""},
      {"low -12", [](TrackEffects& s) { s.low_shelf_gain_db = -12.0f; }, ""},
      {"low 12.0001", [](TrackEffects& s) { s.low_shelf_gain_db = 12.0001f; }, "low shelf gain"},
      {"middle NaN", [](TrackEffects& s) { s.middle_gain_db = NAN; }, "middle gain"},
      {"high inf", [](TrackEffects& s) { s.high_shelf_gain_db = INFINITY; }, "high shelf gain"},
      {"threshold -0", [](TrackEffects& s) { s.compressor.threshold_db = -0.0f; }, ""},
      {"threshold +0.0001", [](TrackEffects& s) { s.compressor.threshold_db = 0.0001f; }, "compressor threshold"},
      {"ratio NaN", [](TrackEffects& s) { s.compressor.ratio = NAN; }, "compressor ratio"},
      {"attack 0.05", [](TrackEffects& s) { s.compressor.attack_ms = 0.05f; }, "compressor attack"},
      {"release NaN", [](TrackEffects& s) { s.compressor.release_ms = NAN; }, "compressor release"},
      {"knee -0", [](TrackEffects& s) { s.compressor.knee_db = -0.0f; }, ""},
      {"knee NaN", [](TrackEffects& s) { s.compressor.knee_db = NAN; }, "compressor knee"},
      {"makeup 13", [](TrackEffects& s) { s.compressor.makeup_db = 13.0f; }, "compressor makeup gain"},
      {"schema hides the rest",
       [](TrackEffects& s) {
         // Two settings are wrong at once, so the result shows which check runs first.
         s.schema_version = 2;
         s.low_shelf_gain_db = NAN;
       },
       "schema version"},
      {"first failure wins",
       [](TrackEffects& s) {
         s.high_shelf_gain_db = 40.0f;
         s.compressor.ratio = 0.0f;
       },
       "high shelf gain"},
  };
  for (const Case& c : cases) {
    TrackEffects s;
    // Each case starts from a fresh default record, so an expected refusal can come only from its
    // own change.
    c.change(s);
    // An empty expectation stands for acceptance and must not get the prefix.
    const std::string expected = *c.expected ? std::string("invalid track effects setting: ") + c.expected : "";
    EXPECT_EQ(refusal(s), expected) << c.name;
  }
}

TEST(TrackEffects, ConstructionChecksTheRateAndUpdateDoesNot) {
  // The first two rates lie just outside the accepted range of 8000 to 384000, and NaN fails as
  // well.
  for (float rate : {7999.99f, 384000.1f, NAN}) {
    auto p = TrackEffectsProcessor::create(rate, {});
    ASSERT_FALSE(p) << rate;
    EXPECT_EQ(to_string(p.error()), "invalid track effects setting: sample rate");
  }
  auto p = TrackEffectsProcessor::create(8000.0f, {});
  ASSERT_TRUE(p);
  TrackEffects bad;
  bad.middle_gain_db = 20.0f;
  auto refused = p->update(bad);
  ASSERT_FALSE(refused);
  EXPECT_STREQ(refused.error().setting, "middle gain");
  EXPECT_TRUE(p->idle()) << "a refused update leaves the processor as it was";
}

TEST(TrackEffects, DefaultProcessorPassesInputBitForBitIncludingNaN) {
  auto p = TrackEffectsProcessor::create(48000.0f, {});
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->idle());
  // The values include a subnormal and a negative zero. The comparison below uses bits because NaN
  // never equals itself and -0 equals 0, so a float comparison would fail on one and miss a lost
  // sign on the other.
  const float inputs[] = {0.25f, -1.5f, NAN, INFINITY, 1e-40f, -0.0f};
  for (float x : inputs) {
    const auto [l, r] = p->process(x, -x);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(l), std::bit_cast<std::uint32_t>(x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(-x));
  }
}

TEST(TrackEffects, GainChangeGlidesInBlocksOfSixteenFrames) {
  auto p = TrackEffectsProcessor::create(48000.0f, {});
  ASSERT_TRUE(p);
  TrackEffects on;
  // Default settings are bypassed, and clearing that flag is enough to wake the processor even
  // with flat gains.
  on.bypassed = false;
  ASSERT_TRUE(p->update(on));
  EXPECT_FALSE(p->idle());
  ASSERT_TRUE(p->update(on));  // equal settings change nothing

  on.low_shelf_gain_db = 6.0f;
  ASSERT_TRUE(p->update(on));
  p->process(0.0f, 0.0f);  // first frame of a block: one 16-frame step
  // The value must lie strictly between 0 and 6: the glide has started but has not jumped to its
  // target.
  const float after_one_block = p->eq_gain_db(0);
  EXPECT_GT(after_one_block, 0.0f);
  EXPECT_LT(after_one_block, 6.0f);
  // These 15 frames finish the block begun above, so no new step is due yet.
  for (int i = 0; i < 15; ++i) p->process(0.0f, 0.0f);
  EXPECT_EQ(p->eq_gain_db(0), after_one_block) << "the glide moves once per block";
  // One second is ample time. The exact comparison after it needs the glide to land on the target,
  // not just come ever closer.
  for (int i = 0; i < 48000; ++i) p->process(0.0f, 0.0f);
  EXPECT_EQ(p->eq_gain_db(0), 6.0f);

  // These are the very settings that left a new processor idle, so idleness depends on history and
  // not only on the current record.
  ASSERT_TRUE(p->update(TrackEffects{}));
  EXPECT_FALSE(p->idle()) << "an active processor never turns idle again";
}

TEST(TrackEffects, BypassFadesOverAboutEightMilliseconds) {
  TrackEffects s;
  s.bypassed = false;
  s.high_shelf_gain_db = -12.0f;
  auto p = TrackEffectsProcessor::create(48000.0f, s);
  ASSERT_TRUE(p);
  // Creation starts fully wet, without a fade in.
  EXPECT_EQ(p->wet(), 1.0f);
  s.bypassed = true;
  ASSERT_TRUE(p->update(s));
  for (int i = 0; i < 384; ++i) p->process(0.1f, 0.1f);  // 8 ms: one time constant
  // 384 / 48000 is 8 ms, so the wet share should have dropped to about 0.368. The tolerance leaves
  // room for a fade that moves in steps.
  EXPECT_NEAR(p->wet(), std::exp(-1.0f), 0.01f);
  // The fade must reach exactly zero, and the limit of one second ends the loop if it never does.
  for (int i = 0; i < 48000 && p->wet() != 0.0f; ++i) p->process(0.1f, 0.1f);
  ASSERT_EQ(p->wet(), 0.0f);
  const float x = 0.3f;
  // Any wet part still mixed in would change the left sample. The NaN on the right must come out
  // as it is, unlike in the active state.
  const auto [l, r] = p->process(x, NAN);
  EXPECT_EQ(l, x);
  EXPECT_TRUE(std::isnan(r)) << "fully dry passes the input as it came";
}

TEST(TrackEffects, ActiveProcessorNeverEmitsNonFiniteSamples) {
  TrackEffects s;
  s.bypassed = false;
  s.compressor_enabled = true;
  s.middle_gain_db = 9.0f;
  auto p = TrackEffectsProcessor::create(44100.0f, s);
  ASSERT_TRUE(p);
  for (int i = 0; i < 4096; ++i) {
    // Frame 0 matches both tests and gets NaN. Bad samples keep arriving among good ones, so one
    // that entered the filter or compressor state would spoil later frames too.
    const float x = i % 97 == 0 ? NAN : i % 89 == 0 ? INFINITY : std::sin(0.05f * static_cast<float>(i));
    const auto [l, r] = p->process(x, x);
    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << i;
  }
  p->reset();
  // Exact zeros show that the reset cleared the history left by the loud run.
  const auto [l, r] = p->process(0.0f, 0.0f);
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 0.0f);
}

}  // namespace
}  // namespace fx_core
