/*
 * Checks how lists of silent frame ranges are validated, merged and applied while a player
 * renders. Ranges are half-open and are first turned into sorted gates; a schedule then attaches
 * such ranges to tracks by index, each entry with its own source rate, which is converted to the
 * output rate. Schedules must be admitted before the first render.
 */
#include <gtest/gtest.h>

#include "player_fixture.hpp"
#include "playback_core/silence_gates.hpp"

namespace playback_core {
namespace {

using Kind = TrackSilenceError::Kind;

// Sorting first lets each range be compared with its neighbour. [0, 10) and [10, 20) only touch
// and still become [0, 20), while [50, 60) and [55, 70) overlap and become [50, 70).
TEST(SilenceGates, RegionsAreSortedAndMergedWhenTheyOverlapOrTouch) {
  auto gates = build_silence_gates({{50, 60}, {0, 10}, {10, 20}, {55, 70}}, 100);
  ASSERT_TRUE(gates);
  EXPECT_EQ(gates->regions, (std::vector<FrameRange>{{0, 20}, {50, 70}}));
  EXPECT_TRUE(build_silence_gates({}, 100)->regions.empty());
}

TEST(SilenceGates, TheFirstBadRegionIsReported) {
  struct Case {
    std::vector<FrameRange> regions;
    std::string text;
  };
  // The second list has two bad regions. The report names index 1 in the caller's order, so
  // validation has to come before sorting.
  const Case cases[] = {
      {{{30, 30}}, "track silence region 0 [30, 30) must be nonempty and within 1000 frames"},
      {{{0, 5}, {990, 1001}, {7, 3}}, "track silence region 1 [990, 1001) must be nonempty and within 1000 frames"},
  };
  for (const Case& c : cases) {
    auto gates = build_silence_gates(c.regions, 1000);
    ASSERT_FALSE(gates);
    EXPECT_EQ(gates.error().to_string(), c.text);
  }
}

// Each region is one frame long with a one-frame gap after it, so none of them merge.
TEST(SilenceGates, AtMost65536Regions) {
  std::vector<FrameRange> many;
  for (std::uint64_t i = 0; i < kMaxSilenceRegions; ++i) many.push_back({2 * i, 2 * i + 1});
  EXPECT_TRUE(build_silence_gates(many, 2 * kMaxSilenceRegions));
  // This repeats the first region and would merge away, yet the list is refused: the limit counts
  // regions as given.
  many.push_back({0, 1});
  auto refused = build_silence_gates(many, 2 * kMaxSilenceRegions);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "track silence has 65537 regions; the maximum is 65536");
}

TEST(SilenceGates, RenderedTrackIsSilentInsideItsRegionsAcrossALoopWrap) {
  TransportState t = playing();
  t.loop_enabled = true;
  t.loop_start_frame = 0;
  t.loop_end_frame = 100;
  PreparedPlayer p = player_of({constant(200, 0.5f), constant(200, 0.25f)}, t);
  // The first track's schedule is at half the output rate: [10, 20) becomes [20, 40).
  ASSERT_TRUE(p.renderer.admit_silence_schedule({{0, kRate / 2, {{10, 20}}}}));
  // In chunks of 64 the wraps at output frames 100 and 200 fall inside a chunk, so the gate must
  // follow the playhead and not the chunk.
  const Rendered out = render_frames(p.renderer, 250, 64);
  for (int i = 0; i < 250; ++i) {
    // Output frame 125 is loop frame 25, where only the second track's 0.25 remains.
    const int frame = i % 100;
    const float expected = frame >= 20 && frame < 40 ? 0.25f : 0.75f;
    ASSERT_EQ(out.left[i], expected) << i;
  }
}

TEST(SilenceGates, AdmissionRefusals) {
  PreparedPlayer p = player_of({constant(100, 0.5f), constant(100, 0.5f)}, playing());
  struct Case {
    SilenceSchedule schedule;
    std::string text;
  };
  // The last case overflows because an end of 2^64 - 1 at 1 Hz would have to be multiplied by
  // 48000.
  const Case cases[] = {
      {{{0, 0, {}}}, "track silence timeline needs positive rates (source 0, output 48000)"},
      {{{2, kRate, {}}}, "track silence index 2 is outside the 2 prepared tracks"},
      {{{1, kRate, {}}, {1, kRate, {}}}, "track silence schedule repeats track 1"},
      {{{0, 1, {{0, std::numeric_limits<std::uint64_t>::max()}}}}, "track silence timeline conversion overflows"},
  };
  // All cases share one player, so a refusal must leave it open to further attempts.
  for (const Case& c : cases) {
    auto admitted = p.renderer.admit_silence_schedule(c.schedule);
    ASSERT_FALSE(admitted) << c.text;
    EXPECT_EQ(admitted.error().to_string(), c.text);
  }
  // A single rendered frame closes admission, even for an empty schedule.
  render_frames(p.renderer, 1);
  auto late = p.renderer.admit_silence_schedule({});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().to_string(), "track silence regions must be set before the first render");
}

}  // namespace
}  // namespace playback_core
