/*
 * Builds project states by hand and compares the estimated meter levels with values worked out
 * from the score, waveform and mixer settings. The caller owns the phase: each call moves it on by
 * 0.42, and it sways left and right around the loudest channel. The last test covers the search
 * that skips hits which have already rung out.
 */
#include "tolvane_engine/playback/stem_meter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tolvane_engine {
namespace {

// One hit in a four-second score. Synth volume 0.8 times master 0.5 makes 0.4 the synth level of a
// hit at velocity 127.
ProjectState with_hit_at(std::uint64_t at_ms, std::uint8_t velocity) {
  ProjectState s = default_project_state();
  score_core::DrumScore score;
  score_core::DrumScoreEvent e;
  e.id = "k";
  e.timestamp_ms = at_ms;
  e.velocity = velocity;
  score.events = {e};
  score.duration_ms = 4000;
  s.score = score;
  s.practice.synth_volume = 0.8f;
  s.mixer.master_volume = 0.5f;
  return s;
}

TEST(StemMeter, NothingToShowIsZero) {
  ProjectState s = default_project_state();
  s.playback_position_ms = 1000;
  float phase = 0.0f;
  EXPECT_EQ(estimate_stem_meter(s, phase), StemMeterLevels{});
  // The phase advances even when there is nothing to show.
  EXPECT_FLOAT_EQ(phase, 0.42f);
}

TEST(StemMeter, AHitRingsDownOver130Ms) {
  ProjectState s = with_hit_at(1000, 127);
  s.mixer.stems = {{"drums", "drums", "Drums", 1.5f, false, false, 0, std::nullopt}};
  struct Case {
    std::uint64_t position_ms;
    float synth;  // s × m × the hit's envelope
  };
  // The envelope falls in a straight line: 65 ms after the hit half of 130 ms is left, so 0.4
  // becomes 0.2, and at 130 ms it is zero. A hit still to come, at 999, adds nothing.
  for (const Case c : {Case{999, 0.0f}, Case{1000, 0.4f}, Case{1065, 0.2f}, Case{1130, 0.0f}}) {
    s.playback_position_ms = c.position_ms;
    float phase = 0.0f;
    const StemMeterLevels m = estimate_stem_meter(s, phase);
    EXPECT_NEAR(m.synth, c.synth, 1e-6) << c.position_ms;
    // No waveform: the drum channel shows 0.85 × the envelope × its gain × master.
    EXPECT_NEAR(m.drums, 0.85f * c.synth / 0.8f * 1.5f, 1e-6) << c.position_ms;
  }
}

TEST(StemMeter, ChannelsFollowMuteSoloAndTheFullMix) {
  ProjectState s = with_hit_at(0, 127);
  // A point's level is the larger magnitude of its two extremes, so -0.6 and 0.4 give 0.6.
  s.waveform = {{0, -0.1f, 0.1f, 0.05f}, {0, -0.6f, 0.4f, 0.3f}, {0, 0.0f, 0.0f, 0.0f}};
  s.score->duration_ms = 2000;
  s.playback_position_ms = 1000;  // waveform point 1: level 0.6, no hit near
  s.mixer.master_volume = 1.0f;
  s.mixer.stems = {{"drums", "drums", "Drums", 1.0f, true, false, 0, std::nullopt},
                   {"full_mix", "full_mix", "Mix", 0.5f, false, false, 0, std::nullopt},
                   {"other", "other", "Other", 1.0f, false, false, 0, std::nullopt}};
  float phase = 0.0f;
  StemMeterLevels m = estimate_stem_meter(s, phase);
  // The waveform level 0.6 times the full mix's gain of 0.5.
  EXPECT_FLOAT_EQ(m.drums, 0.3f) << "a muted drum stem still shows through the full mix";
  EXPECT_FLOAT_EQ(m.accompaniment, 0.6f * 0.78f);

  // Soloing the synth silences both other channels, since no stem is soloed. Soloing the third
  // stem as well brings the accompaniment back at its former level.
  s.practice.synth_solo = true;
  m = estimate_stem_meter(s, phase);
  EXPECT_EQ(m.drums, 0.0f);
  EXPECT_EQ(m.accompaniment, 0.0f);
  s.mixer.stems[2].solo = true;
  m = estimate_stem_meter(s, phase);
  EXPECT_FLOAT_EQ(m.accompaniment, 0.6f * 0.78f);
}

TEST(StemMeter, TheWobbleKeepsLeftAndRightWithinFourAndAHalfPercent) {
  ProjectState s = with_hit_at(1000, 100);
  s.playback_position_ms = 1000;
  float phase = 0.0f;
  for (int call = 1; call <= 40; ++call) {
    const StemMeterLevels m = estimate_stem_meter(s, phase);
    const float overall = std::max({m.synth, m.drums, m.accompaniment});
    // The call has already advanced phase, so the value read here is the one that shaped this
    // result.
    EXPECT_NEAR(m.left, overall * (1.0f + 0.045f * std::sin(phase)), 1e-6);
    EXPECT_LE(std::fabs(m.left - overall), 0.045f * overall + 1e-6f);
    EXPECT_FLOAT_EQ(m.right_low, 0.66f * m.right);
    EXPECT_FLOAT_EQ(m.left_low, 0.68f * m.left);
    // 40 calls add up to 16.8, so the phase wraps at 2π twice, first on call 15. The tolerance
    // leaves room for rounding that builds up over the calls.
    EXPECT_NEAR(phase, std::fmod(0.42f * call, 6.2831855f), 1e-3);
  }
}

TEST(StemMeter, EventsBeforeTimeIsAPartitionPoint) {
  std::vector<score_core::DrumScoreEvent> events(4);
  events[0].timestamp_ms = 0;
  events[1].timestamp_ms = 100;
  events[2].timestamp_ms = 100;
  events[3].timestamp_ms = 500;
  EXPECT_EQ(events_before_time({}, 1000), 0u);
  // A hit is passed only once more than 130 ms have gone by: the one at 0 still counts as ringing
  // at 130 and is behind at 131.
  EXPECT_EQ(events_before_time(events, 130), 0u);
  EXPECT_EQ(events_before_time(events, 131), 1u);
  // Both hits at 100 end at 230, so equal timestamps are passed together. Finding the boundary by
  // partition needs events sorted by time.
  EXPECT_EQ(events_before_time(events, 231), 3u);
  EXPECT_EQ(events_before_time(events, 10000), 4u);
}

}  // namespace
}  // namespace tolvane_engine
