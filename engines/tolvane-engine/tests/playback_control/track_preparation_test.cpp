/*
 * Pins down how a project's settings become playback input: where a play starts, the gains, loop
 * and speed in the transport state, track lengths, and the rendered drum and click tracks. The
 * first tests build a small project, pass it to one helper and compare plain values, with no
 * output device or thread. The synth tests instead share one cache across calls, so the order of
 * those calls matters: each expectation depends on what the call before it left in the cache.
 */
#include "tolvane_engine/playback_control/track_preparation.hpp"

#include <gtest/gtest.h>

#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/synthesis/drum_synthesis.hpp"

namespace tolvane_engine {
namespace {

// The length is set on the score only, not in audio metadata. Without a loop argument the region
// is cleared.
ProjectState project(std::uint64_t duration_ms, std::uint64_t playhead_ms,
                        std::optional<LoopRegion> loop = std::nullopt) {
  ProjectState s = default_project_state();
  score_core::DrumScore score;
  score.duration_ms = duration_ms;
  s.score = score;
  s.playback_position_ms = playhead_ms;
  s.practice.loop_region = loop;
  return s;
}

MixerStemState stem(std::string id, float volume, bool muted = false, bool solo = false) {
  return MixerStemState{id, id, id, volume, muted, solo, 0, std::nullopt};
}

TEST(TrackPreparation, StartPosition) {
  struct Case {
    const char* what;
    std::uint64_t playhead_ms;
    std::optional<LoopRegion> loop;
    std::uint64_t start_ms;
  };
  // All rows use a 5000 ms project. The loop end is exclusive, so a playhead at 3000 in a 2000 to
  // 3000 loop jumps to 2000, while 2500 stays. An ignored loop leaves the playhead where it was,
  // even outside the region.
  const Case cases[] = {
      {"within 20 ms of the end starts over", 4990, std::nullopt, 0},
      {"21 ms before the end stays", 4979, std::nullopt, 4979},
      {"past the end starts over", 9000, std::nullopt, 0},
      {"a 40 ms loop is ignored", 500, LoopRegion{1000, 1040, true}, 500},
      {"a disabled loop is ignored", 500, LoopRegion{2000, 3000, false}, 500},
      {"before the loop goes to its start", 500, LoopRegion{2000, 3000, true}, 2000},
      {"at the loop end goes to its start", 3000, LoopRegion{2000, 3000, true}, 2000},
      {"inside the loop stays", 2500, LoopRegion{2000, 3000, true}, 2500},
      {"reversed ends are put in order", 500, LoopRegion{3000, 2000, true}, 2000},
      {"a loop end beyond the project is cut to it", 4500, LoopRegion{4000, 90000, true}, 4500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_start_position(project(5000, c.playhead_ms, c.loop), 5000), c.start_ms) << c.what;
  }
}

TEST(TrackPreparation, TransportStateGainsLoopSpeedAndMaster) {
  ProjectState s = project(5000, 0, LoopRegion{1000, 2000, true});
  // Values outside the accepted range are clamped, not refused: master 3.0 and stem 3.5 become
  // 2.0, stem -1.0 becomes 0.0, and speed 0.25 becomes 0.5.
  s.mixer.master_volume = 3.0f;
  s.mixer.stems = {stem("drums", 3.5f), stem("other", -1.0f)};
  s.practice.synth_volume = 0.7f;
  s.practice.metronome_enabled = true;
  s.practice.metronome_volume = 0.4f;
  s.practice.speed = 0.25;
  // Gains come back in the order of these ids, one per id. "full_mix" has no mixer entry and plays
  // at 1.0 as long as nothing is soloed.
  const std::vector<std::string> ids = {"drums", "other", "full_mix", "synth", "click"};
  playback_core::TransportState t = build_transport_state(s, ids, 48000, true);
  EXPECT_EQ(t.gains, (std::vector<float>{2.0f, 0.0f, 1.0f, 0.7f, 0.4f}));
  EXPECT_TRUE(t.loop_enabled);
  // 1000 ms at 48000 Hz is frame 48000, and 2000 ms is frame 96000.
  EXPECT_EQ(t.loop_start_frame, 48000u);
  EXPECT_EQ(t.loop_end_frame, 96000u);
  EXPECT_EQ(t.speed, 0.5);
  EXPECT_EQ(t.master_gain, 2.0f);
  EXPECT_EQ(t.gain_ramp_seconds, 0.004f);
  EXPECT_TRUE(t.playing);

  s.practice.speed = 2.0;
  // A loop that is too short is switched off and both its frames are zeroed, so no stale bounds
  // from the region remain.
  s.practice.loop_region = LoopRegion{1000, 1040, true};
  t = build_transport_state(s, ids, 48000, false);
  EXPECT_EQ(t.speed, 1.5);
  EXPECT_FALSE(t.loop_enabled);
  EXPECT_EQ(t.loop_start_frame, 0u);
  EXPECT_EQ(t.loop_end_frame, 0u);
  EXPECT_FALSE(t.playing);

  // An empty project's loop is cut to the 250 ms floor.
  ProjectState empty = default_project_state();
  empty.practice.loop_region = LoopRegion{100, 9000, true};
  // At a rate of 1000 one frame lasts one millisecond, so the expected frames read directly as
  // times.
  t = build_transport_state(empty, ids, 1000, true);
  EXPECT_EQ(t.loop_start_frame, 100u);
  EXPECT_EQ(t.loop_end_frame, 250u);
}

TEST(TrackPreparation, SoloSilencesTheSynthAndUnlistedTracksButNotTheClick) {
  ProjectState s = project(5000, 0);
  s.mixer.stems = {stem("drums", 1.0f, false, true), stem("other", 1.0f)};
  s.practice.synth_volume = 0.9f;
  s.practice.metronome_enabled = true;
  s.practice.metronome_volume = 0.5f;
  const std::vector<std::string> ids = {"drums", "other", "full_mix", "synth", "click"};
  EXPECT_EQ(build_transport_state(s, ids, 48000, true).gains, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.5f}));
  // Solos add up: the soloed drums keep 1.0 while the synth returns at its own 0.9.
  s.practice.synth_solo = true;
  EXPECT_EQ(build_transport_state(s, ids, 48000, true).gains, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.9f, 0.5f}));
  // Mute wins over solo. A disabled metronome keeps its slot in the gains, at 0.0.
  s.practice.synth_muted = true;
  s.practice.metronome_enabled = false;
  EXPECT_EQ(build_transport_state(s, ids, 48000, true).gains, (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(TrackPreparation, DurationsOfBuffersAndTracks) {
  using pcm_core::AudioBuffer;
  using pcm_core::ChannelLayout;
  // Length counts frames, not samples: 4410 mono samples are 100 ms, but as stereo they are 2205
  // frames and 50 ms. A zero rate gives 0 instead of dividing by it.
  EXPECT_EQ(audio_buffer_duration_ms(AudioBuffer{ChannelLayout::mono(), std::vector<float>(4410), 44100, false}), 100u);
  EXPECT_EQ(audio_buffer_duration_ms(AudioBuffer{ChannelLayout::stereo(), std::vector<float>(4410), 44100, false}), 50u);
  EXPECT_EQ(audio_buffer_duration_ms(AudioBuffer{ChannelLayout::stereo(), std::vector<float>(4410), 0, false}), 0u);
  EXPECT_EQ(audio_buffer_duration_ms(AudioBuffer{ChannelLayout::mono(), std::vector<float>(47), 48000, false}), 0u)
      << "truncated";
  std::vector<playback_core::PlaybackTrackInput> tracks = {
      {"a", playback_core::share_track_source(AudioBuffer{ChannelLayout::mono(), std::vector<float>(4800), 48000, false})},
      {"b", playback_core::share_track_source(AudioBuffer{ChannelLayout::mono(), std::vector<float>(9600), 48000, false})}};
  // The tracks last 100 and 200 ms. The second argument is a lower bound, so 0 yields the longest
  // track and 5000 wins over both.
  EXPECT_EQ(max_track_duration_ms(tracks, 0), 200u);
  EXPECT_EQ(max_track_duration_ms(tracks, 5000), 5000u);
}

TEST(TrackPreparation, SynthTracksAreRenderedOncePerKeyAndRate) {
  const score_core::DrumScore demo = build_demo_score();
  SynthTrackCache cache;
  // The result holds an error, so an empty one means success. The UINT64_MAX budget keeps the
  // memory limit out of this test.
  ASSERT_FALSE(prepare_synth_tracks(cache, 48000, 1, 1, demo, 18113, UINT64_MAX));
  const auto* synth = cache.synth.get();
  ASSERT_NE(synth, nullptr);
  ASSERT_FALSE(prepare_synth_tracks(cache, 48000, 1, 1, demo, 18113, UINT64_MAX));
  EXPECT_EQ(cache.synth.get(), synth) << "same key: nothing rendered";
  ASSERT_FALSE(prepare_synth_tracks(cache, 48000, 1, 2, demo, 18113, UINT64_MAX));
  EXPECT_NE(cache.synth.get(), synth) << "new revision";
  synth = cache.synth.get();
  ASSERT_FALSE(prepare_synth_tracks(cache, 44100, 1, 2, demo, 18113, UINT64_MAX));
  EXPECT_EQ(cache.synth->buffer().sample_rate, 44100u) << "new rate";
}

TEST(TrackPreparation, SynthTracksOverTheBudgetAreRefusedBeforeAllocating) {
  score_core::DrumScore six_hours;
  six_hours.duration_ms = kSynthTrackCapMs;
  // At 48000 Hz, six hours are 1,036,800,000 frames; at 8 bytes each, one track takes
  // 8,294,400,000 bytes. Two exceed the 10,000,000,000 budget, yet the error reports the size of
  // one.
  SynthTrackCache cache;
  // Room for one six-hour track but not for two.
  auto refused = prepare_synth_tracks(cache, 48000, 1, 1, six_hours, 0, 10'000'000'000);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->to_string(), "audio allocation failed for synthesized drum track (8294400000 bytes requested)");
  // A refusal leaves neither track behind, so the cache is not half filled.
  EXPECT_FALSE(cache.synth);
  EXPECT_FALSE(cache.click);
  EXPECT_GT(default_synth_memory_budget(), 0u);
}

}  // namespace
}  // namespace tolvane_engine
