/*
 * Checks the limits put on transport values and how a published state reaches the player's gains,
 * speed and playhead. Raw values are brought into range by small functions, whose results
 * apply_transport_state and prepare_player store. Preparing a player sets current gains directly,
 * whereas a later state moves only the targets and leaves the current values to glide.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "player_fixture.hpp"
#include "playback_core/playback_shared.hpp"
#include "playback_core/transport.hpp"

namespace playback_core {
namespace {

// The shift is the offset minus 12 * log2(speed), with speed held to 0.25 to 2 first and the sum
// to 24 semitones. Speed 0.1 thus counts as 0.25 and gives 24, and speed 4 counts as 2 and gives
// -12. NaN falls back to speed 1 or offset 0.
TEST(PitchShiftControl, ShiftUndoesTheSpeedWithinTwoOctaves) {
  struct Case {
    float offset;
    double speed;
    float semitones;
  };
  const Case cases[] = {{0, 1.0, 0},   {0, 0.5, 12},        {0, 2.0, -12},   {0, 4.0, -12}, {0, 0.1, 24},
                        {0, NAN, 0},   {NAN, 1.0, 0},       {30, 1.0, 24},   {0, 0.75, 4.98045f}};
  for (const Case& c : cases) {
    PitchShiftControl control;
    control.set_for_speed(c.offset, c.speed);
    EXPECT_NEAR(control.semitones(), c.semitones, 1e-4f) << c.offset << " " << c.speed;
  }
  PitchShiftControl control;
  control.set_for_speed(0, 1.25);
  EXPECT_NEAR(control.semitones(), -3.863f, 1e-3f);
}

// Finite values outside a range go to its nearest limit, while non-finite ones take a neutral
// default: an infinite gain becomes 1, not 4.
TEST(Transport, LimitsOfSpeedMasterGainAndRamp) {
  EXPECT_EQ(transport_speed(0.1), 0.25);
  EXPECT_EQ(transport_speed(3.0), 2.0);
  EXPECT_EQ(transport_speed(NAN), 1.0);
  EXPECT_EQ(transport_master_gain(-1.0f), 0.0f);
  EXPECT_EQ(transport_master_gain(7.0f), 4.0f);
  EXPECT_EQ(transport_master_gain(INFINITY), 1.0f);
  struct Ramp {
    float seconds;
    double frames;
  };
  // Half a second would be 24000 frames but is held to 4800, a tenth of a second. Negative and
  // non-finite times mean no ramp.
  for (const Ramp& r : {Ramp{0.004f, 192.0}, Ramp{0.5f, 4800.0}, Ramp{0.0f, 0.0}, Ramp{-1.0f, 0.0},
                        Ramp{INFINITY, 0.0}, Ramp{NAN, 0.0}}) {
    // 0.004f is a little above 4 ms; a hundred-thousandth of a frame does not matter.
    EXPECT_NEAR(ramp_frames_for(r.seconds, 48000.0), r.frames, 1e-4) << r.seconds;
  }
  // The smallest positive float must still give a ramp above zero. The product is about 7e-41,
  // which a double holds easily.
  const double tiny = ramp_frames_for(std::numeric_limits<float>::denorm_min(), 48000.0);
  EXPECT_GT(tiny, 0.0);
  EXPECT_LT(tiny, 1e-30);
  // 720 frames at 48 kHz make a time constant of 15 ms. At a rate of 1 the exponent is about -67,
  // so the coefficient is practically 1.
  EXPECT_NEAR(gain_smoothing_coefficient(48000.0), 1.0 - std::exp(-1.0 / 720.0), 1e-9);
  EXPECT_NEAR(gain_smoothing_coefficient(0.0), 1.0, 1e-9) << "rate 0 counts as 1";
}

TEST(Transport, NewGainsBecomeTargetsAndCurrentValuesGlide) {
  TransportState first;
  first.gains = {0.2f, 0.3f, 0.4f};
  PlayerTransport p;
  p.sample_rate = 48000.0;
  p.track_gains = build_track_gain_slots(first, 48000.0f, 0, 3);
  ASSERT_EQ(p.track_gains.size(), 3u);
  EXPECT_EQ(p.track_gains[1].current, 0.3f);
  // Equal last arguments leave no slots to build, even though the state carries gains.
  EXPECT_TRUE(build_track_gain_slots(first, 48000.0f, 3, 3).empty());

  TransportState next;
  // NaN becomes 1, 9 is held to 4, and the surplus fourth gain is ignored.
  next.gains = {0.5f, NAN, 9.0f, 2.0f};  // the fourth has no slot
  next.speed = 3.0;
  next.gain_ramp_seconds = 0.004f;
  next.playing = true;
  apply_transport_state(p, next);
  EXPECT_EQ(p.track_gains[0].target, 0.5f);
  EXPECT_EQ(p.track_gains[1].target, 1.0f);
  EXPECT_EQ(p.track_gains[2].target, 4.0f);
  EXPECT_EQ(p.track_gains[0].current, 0.2f);
  EXPECT_EQ(p.speed, 2.0);
  EXPECT_NEAR(p.ramp_frames, 192.0, 1e-4);
  EXPECT_TRUE(p.playing);

  // A track without an entry returns to a target of 1. The third track shows it, as its target was
  // 4 before.
  TransportState short_list;
  short_list.gains = {0.5f};
  apply_transport_state(p, short_list);
  EXPECT_EQ(p.track_gains[1].target, 1.0f);
  EXPECT_EQ(p.track_gains[2].target, 1.0f);
}

// The playhead limit comes from the longest track, so 5000 becomes 2999. Gains are NaN, too large
// and absent, which give 1, 4 and 1 as current values with no glide from elsewhere.
TEST(PreparePlayer, StartFrameGainsAndSpeedAreHeldToTheirLimits) {
  TransportState t = playing({NAN, 7.0f});
  t.speed = 0.1;
  t.gain_ramp_seconds = 0.5f;
  t.master_gain = NAN;
  PreparedPlayer p = player_of({constant(1000, 0.1f), constant(3000, 0.1f), constant(10, 0.1f)}, t, 5000);
  StudioRenderer& r = p.renderer;
  EXPECT_EQ(r.length(), 3000u);
  EXPECT_EQ(r.position(), 2999.0);
  EXPECT_EQ(r.track_gain(0).current, 1.0f);
  EXPECT_EQ(r.track_gain(1).current, 4.0f);
  EXPECT_EQ(r.track_gain(2).current, 1.0f);
  EXPECT_EQ(r.master_gain().current, 1.0f);
  EXPECT_EQ(r.speed(), 0.25);
  EXPECT_NEAR(r.ramp_frames(), 4800.0, 1e-4);
  EXPECT_EQ(r.effect_slot_count(), 3u);
  EXPECT_EQ(p.controls.track_effects.size(), 3u);
  EXPECT_EQ(p.controls.shared->published_frame.load(), 2999u);
  EXPECT_EQ(p.controls.shared->seek_request.load(), kNoSeekRequest);
  EXPECT_EQ(p.controls.shared->playing.load(), 1);
  EXPECT_EQ(p.controls.shared->finished.load(), 0);

  // With no tracks the start frame falls to 0. The half-second ramp is held to a tenth of a
  // second, which at a rate of 1 is 0.1 frames.
  PreparedPlayer empty = prepare_player(0, {}, t, 77);
  EXPECT_EQ(empty.renderer.position(), 0.0);
  EXPECT_EQ(empty.renderer.sample_rate(), 1u);
  EXPECT_NEAR(empty.renderer.ramp_frames(), 0.1, 1e-8) << "rate 0 behaves as 1";
}

// The 65th track stays in the player but gets no effect slot, so the two counts may differ.
TEST(PreparePlayer, AtMostSixtyFourEffectSlots) {
  std::vector<std::vector<float>> tracks(65, constant(4, 0.0f));
  PreparedPlayer p = player_of(std::move(tracks), playing());
  EXPECT_EQ(p.renderer.track_count(), 65u);
  EXPECT_EQ(p.renderer.effect_slot_count(), 64u);
}

// The largest value marks the absence of a request, so a seek to it is stored as one less and
// still registers. A later request replaces an earlier one.
TEST(PlaybackShared, SeekRequestKeepsTheLargestValueForNone) {
  PlaybackShared shared;
  shared.request_seek(kNoSeekRequest);
  EXPECT_EQ(shared.seek_request.load(), kNoSeekRequest - 1);
  shared.request_seek(12);
  EXPECT_EQ(shared.seek_request.load(), 12u);
}

}  // namespace
}  // namespace playback_core
