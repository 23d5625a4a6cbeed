/*
 * Tests paged tracks, live track replacement and the studio and bus stages, partly on the bare
 * types and partly through rendered output. Data is published on the producer side first, and a
 * refresh, poll or render then lets the consumer pick it up. Published values are not seen before
 * that call, so the order of the steps is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "player_fixture.hpp"
#include "playback_core/studio_options.hpp"

namespace playback_core {
namespace {

// Holds two samples per frame, matching the left and right pairs that PagedTrack::frame reads.
Page page_of(std::uint64_t number, std::uint64_t frames, float value) {
  return Page{std::vector<float>(2 * frames, value), number};
}

TEST(PagedTrack, FramesReadTheirPageSlotAndAreMissingUntilItArrives) {
  auto [track, feed] = make_paged_track(10 * 4096, 4096);
  feed.slots[0]->publish(page_of(0, 4096, 0.1f));
  feed.slots[1]->publish(page_of(1, 4096, 0.2f));
  // The negative position saturates to frame 0, so page 0 is requested. The same call claims both
  // published pages.
  track.refresh(-3.0);
  EXPECT_EQ(feed.page_request->load(), 0u);
  EXPECT_EQ(track.frame(4095)->first, 0.1f);
  EXPECT_EQ(track.frame(4096)->first, 0.2f);
  EXPECT_FALSE(track.frame(16384)) << "page 4 shares slot 0 with page 0 and is not held yet";
  feed.slots[0]->publish(page_of(4, 4096, 0.4f));
  track.refresh(16384.0);
  EXPECT_EQ(feed.page_request->load(), 4u);
  EXPECT_EQ(track.frame(16384)->first, 0.4f);
  EXPECT_FALSE(track.frame(0)) << "page 0 went back";
}

#ifdef NDEBUG
// Both reads reach an assert inside PagedTrack::frame before it returns nullopt, so this can only
// run with asserts compiled out. The first finds sample 200 in a page of 10, the second finds slot
// 1 gone.
TEST(PagedTrack, MissingSlotsOrShortPagesReadAsSilence) {
  auto [track, feed] = make_paged_track(8192, 4096);
  feed.slots[1]->publish(Page{std::vector<float>(10, 0.5f), 1});  // far shorter than a page
  track.refresh(0.0);
  EXPECT_FALSE(track.frame(4096 + 100));
  track.slots.resize(1);
  EXPECT_FALSE(track.frame(4096));
}
#endif

TEST(PagedTrack, PlaysThroughTheRendererAndInterpolatesOnlyToPresentFrames) {
  auto [track, feed] = make_paged_track(8, 4);
  feed.slots[0]->publish(Page{{0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f}, 0});
  std::vector<PlayerTrack> tracks;
  tracks.emplace_back(std::move(track));
  TransportState t = playing();
  t.speed = 0.5;
  PreparedPlayer p = prepare_player(kRate, std::move(tracks), t, 0);
  const Rendered out = render_frames(p.renderer, 16);
  // At speed 0.5, output i reads source position i / 2. Output 1 lies midway between 0.0 and 0.1,
  // and output 8 lands on frame 4, whose page was not published, so it is silent.
  EXPECT_FLOAT_EQ(out.left[1], 0.05f);
  EXPECT_FLOAT_EQ(out.left[7], 0.3f) << "frame 4 is missing, so 3.5 reads frame 3";
  EXPECT_EQ(out.left[8], 0.0f);
}

PlayerTrack mono_track(float value, std::size_t frames) {
  return std::move(*convert_player_track(mono_input(constant(frames, value)), kRate));
}

TEST(LiveTrack, NewStateCrossfadesInAndTheOldOneTravelsBack) {
  PreparedPlayer p = player_of({constant(10000, 0.2f)}, playing());
  auto feed = install_live_track(p.renderer, 0, 100);
  render_frames(p.renderer, 10);
  feed->publish(mono_track(0.6f, 10000));
  const Rendered out = render_frames(p.renderer, 200, 50);
  // The first faded sample already carries 1/100 of the new state: 0.2 + 0.4 * 0.01 = 0.204.
  // Sample 49 is therefore exactly halfway and sample 99 is fully new.
  EXPECT_NEAR(out.left[0], 0.2f + 0.4f * 0.01f, 1e-6f);
  EXPECT_NEAR(out.left[49], 0.4f, 1e-6f);
  EXPECT_NEAR(out.left[99], 0.6f, 1e-6f);
  EXPECT_EQ(out.left[150], 0.6f);
  EXPECT_FALSE(p.renderer.live_track()->held);
  feed->reclaim_returned();
  for (std::uint64_t i = 0; i < feed->cell_count(); ++i) EXPECT_FALSE(feed->cell_busy(i));
}

TEST(LiveTrack, HoldKeepsTheCrossfadeAndAPagedStateSwitchesAtOnce) {
  std::vector<PlayerTrack> table;
  table.push_back(mono_track(0.2f, 100));
  LiveTrack live;
  auto ends = sync_core::LeaseMailboxEnds<PlayerTrack>::create(4);
  live.mailbox = std::move(ends.consumer);
  live.crossfade_frames = 100;

  ends.producer->publish(mono_track(0.4f, 100));
  EXPECT_TRUE(live.poll(true, table));
  EXPECT_TRUE(live.held) << "the old state stays for the crossfade";
  ends.producer->publish(mono_track(0.6f, 100));
  // The 0.6 state waits in the mailbox while the table keeps 0.4; the later poll without hold
  // picks it up.
  EXPECT_FALSE(live.poll(true, table)) << "nothing changes while a crossfade holds";
  EXPECT_EQ(sample_at(table[0], 0.0).first, 0.4f);

  EXPECT_TRUE(live.poll(false, table));
  EXPECT_FALSE(live.held) << "without hold the old state goes back at once";
  EXPECT_EQ(sample_at(table[0], 0.0).first, 0.6f);

  auto [paged, paged_feed] = make_paged_track(100, 50);
  ends.producer->publish(PlayerTrack(std::move(paged)));
  EXPECT_TRUE(live.poll(true, table));
  EXPECT_TRUE(live.paged);
  EXPECT_FALSE(live.held) << "a paged state switches without a crossfade";
}

TEST(StudioOptions, StudioSectionAndBusStageShapeTheMix) {
  PreparedPlayer p = player_of({constant(48000, 0.9f), constant(48000, 0.9f)}, playing());
  // Installed with default effects, so the settings published below must arrive through the
  // controls.
  StudioSectionControls studio = install_studio_section(p.renderer, fx_core::MasterEffects{});
  fx_core::MasterEffects on;
  on.effects_enabled = true;
  on.ceiling = 0.7f;
  studio.master.publish(on);
  studio.strips[0].publish({-1.0f, 0.0f, 0.5f});  // hard left, half to the reverb
  // The inputs sit at 0.9, above the 0.7 ceiling, so the bound checks that the master stage limits
  // the mix.
  const Rendered out = render_frames(p.renderer, 4800);
  for (int i = 0; i < 4800; ++i) {
    ASSERT_LE(std::fabs(out.left[i]), 0.7f);
    ASSERT_LE(std::fabs(out.right[i]), 0.7f);
  }
  EXPECT_GT(p.renderer.studio_section()->master.reverb().nonzero_samples(), 0u);
  p.controls.shared->request_seek(0);
  // One frame is enough for the renderer to take the seek, and too short for the reverb to fill up
  // again, hence the small count allowed below.
  std::vector<float> l(1), r(1);
  p.renderer.render(l, r);
  EXPECT_LT(p.renderer.studio_section()->master.reverb().nonzero_samples(), 10u) << "a seek resets the chain";

  PreparedPlayer q = player_of({constant(2 * kRate, 0.9f)}, playing());
  fx_core::BusDynamicsSettings bus;
  bus.ceiling = 0.3f;
  install_bus_stage(q.renderer, bus);
  const Rendered limited = render_frames(q.renderer, 100);
  EXPECT_NEAR(limited.left[50], 0.3f, 1e-6f);
  bus.ceiling = 0.6f;
  q.controls.bus_settings.publish(bus);
  const Rendered raised = render_frames(q.renderer, kRate);
  // The raised ceiling does not lift the level at once: sample 5 is still near the old 0.3, and
  // 0.6 is expected only by the end of the kRate frames.
  EXPECT_LT(raised.left[5], 0.31f) << "the limiter recovers over its release";
  EXPECT_NEAR(raised.left.back(), 0.6f, 1e-4f);
}

}  // namespace
}  // namespace playback_core
