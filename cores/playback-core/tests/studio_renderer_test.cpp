/*
 * Renders short synthetic tracks through the whole player and checks samples, playhead and shared
 * flags. Commands travel one way, as published transport states, effect settings and seek requests
 * that the next render picks up; the renderer answers through the shared atomics for position,
 * playing and finished. Ramps show which frame was read, while constants expose gains and fades.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "player_fixture.hpp"

namespace playback_core {
namespace {

// Without a ramp time the loop has hard edges, so samples can be compared directly with the
// source.
TransportState looping(std::uint64_t start, std::uint64_t end, float ramp_seconds = 0.0f) {
  TransportState t = playing({}, ramp_seconds);
  t.loop_enabled = true;
  t.loop_start_frame = start;
  t.loop_end_frame = end;
  return t;
}

// The loop end of 3000 is cut to the track's 2000 frames. Starting at 1990, ten frames remain
// before the playhead returns to 1000.
TEST(StudioRenderer, LoopPastTheEndWrapsAtTheLastFrameAndNeverReadsBeyondIt) {
  PreparedPlayer p = player_of({ramp(2000)}, looping(1000, 3000), 1990);
  const Rendered out = render_frames(p.renderer, 20);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out.left[i], (1990 + i) * 1e-4f) << i;
  for (int i = 10; i < 20; ++i) EXPECT_FLOAT_EQ(out.left[i], (1000 + i - 10) * 1e-4f) << i;

  // At a fractional speed the fetch stops at frame 1999 instead of reaching toward 2000.
  TransportState slow = looping(1000, 3000);
  // The playhead steps 1995, 1995.7 and so on up to 1999.2, where interpolation would need frame
  // 2000. The 4000 output frames cover 2800 source frames, so the wrap is passed several times at
  // different fractions.
  slow.speed = 0.7;
  PreparedPlayer q = player_of({ramp(2000)}, slow, 1995);
  const Rendered slow_out = render_frames(q.renderer, 4000);
  EXPECT_LE(*std::max_element(slow_out.left.begin(), slow_out.left.end()), 1999 * 1e-4f);
}

TEST(StudioRenderer, LoopEdgesFadeOverHalfOfAShortLoop) {
  // 4 ms is 192 frames at 48 kHz; a 200-frame loop limits the fades to 100 frames.
  PreparedPlayer p = player_of({constant(4000, 0.5f)}, looping(1000, 1200, 0.004f), 1000);
  EXPECT_NEAR(p.renderer.ramp_frames(), 192.0, 1e-4);
  // Two passes of the 200-frame loop, so that both the fade-out and the fade-in after the wrap are
  // seen.
  const Rendered out = render_frames(p.renderer, 400);
  auto smoothstep = [](double x) { return x * x * (3 - 2 * x); };
  for (int k = 0; k < 100; k += 10) EXPECT_NEAR(out.left[k], 0.5 * smoothstep(k / 100.0), 1e-6) << k;
  EXPECT_EQ(out.left[199], 0.0f) << "the last frame of the loop fades to silence";
  EXPECT_EQ(out.left[200], 0.0f) << "the wrapped frame starts the fade-in again";
  // Output frame 150 is 49 frames before the last one, so the fade-out mirrors the fade-in at 49 /
  // 100.
  EXPECT_NEAR(out.left[150], 0.5f * smoothstep(49 / 100.0), 1e-6);

  // Output frame 15 is source frame 3005, past the given start of 3000, and must still play at
  // full level.
  PreparedPlayer invalid = player_of({constant(4000, 0.5f)}, looping(3000, 1000, 0.004f), 2990);
  const Rendered through = render_frames(invalid.renderer, 20);
  EXPECT_EQ(through.left[15], 0.5f) << "a loop with start past end is ignored";
}

TEST(StudioRenderer, EndInsideAChunkSilencesTheRestAndAPlayRestartsFromZero) {
  PreparedPlayer p = player_of({constant(1000, 0.5f)}, playing(), 900);
  // The buffers start at 7 so that any sample the renderer leaves unwritten shows up. Only 100
  // frames remain from 900, and the other 412 must be overwritten with silence.
  std::vector<float> left(512, 7.0f), right(512, 7.0f);
  EXPECT_FALSE(p.renderer.render(left, right));
  EXPECT_EQ(left[99], 0.5f);
  for (std::size_t i = 100; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << i;
  EXPECT_EQ(p.controls.shared->playing.load(), 0);
  EXPECT_EQ(p.controls.shared->finished.load(), 1);
  EXPECT_EQ(p.controls.shared->published_frame.load(), 1000u);
  EXPECT_FALSE(p.renderer.playing());

  // A newly published playing state after the end starts over at frame 0, so ten rendered frames
  // leave the published position at 10 and clear the finished flag.
  p.controls.transport.publish(playing());
  EXPECT_TRUE(p.renderer.render(std::span(left).first(10), std::span(right).first(10)));
  EXPECT_EQ(p.controls.shared->published_frame.load(), 10u);
  EXPECT_EQ(p.controls.shared->finished.load(), 0);
}

// Each track contributes 0.5 * 2 and the sum of 2.0 is limited to 1. Starting gains apply at once,
// so even the first frame is at full level.
TEST(StudioRenderer, LoudMixClipsToExactlyOne) {
  PreparedPlayer p = player_of({constant(100, 0.5f), constant(100, 0.5f)}, playing({2.0f, 2.0f}));
  const Rendered out = render_frames(p.renderer, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out.left[i], 1.0f);
}

TEST(StudioRenderer, NaNInOneTrackSilencesThatLaneForOneFrame) {
  std::vector<float> stereo(2 * 8, 0.25f);
  stereo[2 * 3] = NAN;  // left of frame 3
  // The inputs are built by hand because player_of makes mono tracks only, and the NaN must sit in
  // one channel.
  std::vector<PlaybackTrackInput> inputs = {
      {std::nullopt, share_track_source({pcm_core::ChannelLayout::stereo(), stereo, kRate, false})},
      mono_input(constant(8, 0.25f))};
  PreparedPlayer p = prepare_player(kRate, std::move(prepare_playback_tracks(inputs, kRate).tracks), playing(), 0);
  const Rendered out = render_frames(p.renderer, 6);
  EXPECT_EQ(out.left[2], 0.5f);
  // The whole left output goes silent for this frame, including the 0.25 from the healthy mono
  // track, while the right still sums to 0.5.
  EXPECT_EQ(out.left[3], 0.0f);
  EXPECT_EQ(out.right[3], 0.5f);
  EXPECT_EQ(out.left[4], 0.5f) << "nothing of the NaN stays in the gains";
}

TEST(StudioRenderer, SeeksLandInsideTheTrackAndSpeedTwoSkipsEveryOtherFrame) {
  TransportState fast = playing();
  fast.speed = 2.0;
  PreparedPlayer p = player_of({ramp(1000)}, fast);
  // A seek past the end lands on the last frame, 999.
  p.controls.shared->request_seek(10'000);
  Rendered out = render_frames(p.renderer, 1);
  EXPECT_FLOAT_EQ(out.left[0], 999 * 1e-4f);
  // At double speed the three frames read are 100, 102 and 104. Taking the request also resets it,
  // so it is not applied twice.
  p.controls.shared->request_seek(100);
  out = render_frames(p.renderer, 3);
  EXPECT_FLOAT_EQ(out.left[2], 104 * 1e-4f);
  EXPECT_EQ(p.controls.shared->seek_request.load(), kNoSeekRequest);

  // With no tracks there is no frame to seek to: the position stays 0 and the player finishes at
  // once.
  PreparedPlayer none = prepare_player(kRate, {}, playing(), 0);
  none.controls.shared->request_seek(50);
  std::vector<float> l(4, 1.0f), r(4, 1.0f);
  EXPECT_FALSE(none.renderer.render(l, r));
  EXPECT_EQ(none.controls.shared->published_frame.load(), 0u);
  EXPECT_EQ(none.controls.shared->finished.load(), 1);
}

TEST(StudioRenderer, PauseFreezesThePlayheadAndTheGlides) {
  PreparedPlayer p = player_of({constant(48000, 0.5f)}, playing({1.0f}));
  render_frames(p.renderer, 100);
  TransportState quieter = playing({0.0f});
  p.controls.transport.publish(quieter);
  render_frames(p.renderer, 100);
  // The gain is caught partway from 1 to 0, so a glide that kept running during the pause would
  // change it.
  const float gliding = p.renderer.track_gain(0).current;
  EXPECT_GT(gliding, 0.0f);
  EXPECT_LT(gliding, 1.0f);
  quieter.playing = false;
  p.controls.transport.publish(quieter);
  const Rendered paused = render_frames(p.renderer, 100);
  EXPECT_EQ(*std::max_element(paused.left.begin(), paused.left.end()), 0.0f);
  // Exact equality is intended, as paused frames must not advance the gain at all. The published
  // position likewise stays at the 200 frames played before the pause.
  EXPECT_EQ(p.renderer.track_gain(0).current, gliding);
  EXPECT_EQ(p.controls.shared->published_frame.load(), 200u);
  EXPECT_EQ(p.controls.shared->playing.load(), 0);
}

TEST(StudioRenderer, DefaultEffectSlotsPassAndPublishedSettingsTakeHold) {
  std::vector<float> tone(48000);
  // At 12 kHz a cycle is four samples long, so the tone regularly hits its full 0.5 peak.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2.0f * 3.14159265f * 12000.0f * i / kRate);
  PreparedPlayer p = player_of({tone}, playing());
  const Rendered plain = render_frames(p.renderer, 4800);
  // Slots left at their defaults must pass samples bit for bit, hence the exact comparison.
  for (int i = 0; i < 4800; ++i) ASSERT_EQ(plain.left[i], tone[i]) << i;

  fx_core::TrackEffects cut;
  cut.bypassed = false;
  cut.high_shelf_gain_db = -12.0f;
  p.controls.track_effects[0].publish(cut);
  const Rendered shelved = render_frames(p.renderer, 9600);
  // The first 4800 frames are skipped to let the new setting settle. A cut of 12 dB leaves about
  // 0.126 of the 0.5 peak, under the bound of 0.15.
  float peak = 0.0f;
  for (int i = 4800; i < 9600; ++i) peak = std::max(peak, std::fabs(shelved.left[i]));
  EXPECT_LT(peak, 0.5f * 0.3f) << "12 dB down is a quarter of the level";
}

}  // namespace
}  // namespace playback_core
