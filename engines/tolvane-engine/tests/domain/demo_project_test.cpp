/*
 * Pins the built-in demo session to exact values. The score is built first, the waveform is
 * derived from its hits, and the project carries both along with placeholder facts about a
 * recording that has no path. Each test builds what it needs afresh, which works because building
 * the score twice gives equal results. A change to the groove therefore shows up in the counts,
 * the hit times and the waveform peaks together.
 */
#include "tolvane_engine/domain/demo_project.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "json_core/parse.hpp"
#include "json_core/write.hpp"
#include "score_core/score_json.hpp"

namespace {

using namespace tolvane_engine;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;

TEST(DemoScore, IsTheEightBarGroove) {
  const auto score = build_demo_score();
  EXPECT_EQ(score.title, "Pocket Study");
  EXPECT_EQ(score.tempo_bpm, 106.0f);
  EXPECT_EQ(score.time_signature, (score_core::TimeSignature{4, 4}));
  // Eight bars of four beats at 106 BPM: 32 * 60000 / 106 is 18113.2 ms.
  EXPECT_EQ(score.duration_ms, 18113u);
  ASSERT_EQ(score.events.size(), 117u);

  std::map<DrumKitPiece, int> per_piece;
  std::vector<int> per_bar(8, 0);
  for (const auto& e : score.events) {
    ++per_piece[e.piece];
    // Timestamps are rounded to whole ms, so a bar's first hit can sit a fraction before its start.
    const double beat = static_cast<double>(e.timestamp_ms) * 106.0 / 60000.0;
    // Beat 4 falls at 2264.15 ms and is stored as 2264, which reads back as beat 3.9997; the 0.01
    // lifts it into the second bar. Hits must start before the score ends, or the index would pass
    // the eight counters.
    ++per_bar[static_cast<std::size_t>((beat + 0.01) / 4.0)];
    EXPECT_EQ(e.source, score_core::DrumEventSource::Audio);
  }
  EXPECT_EQ(per_bar, (std::vector<int>{14, 14, 13, 14, 16, 16, 15, 15}));
  // Comparing whole maps also catches a piece that is not listed here. The counts add up to 117,
  // as the bar counts do.
  const std::map<DrumKitPiece, int> expected = {
      {DrumKitPiece::Ride, 30},    {DrumKitPiece::ClosedHat, 29}, {DrumKitPiece::Snare, 22},
      {DrumKitPiece::Kick, 20},    {DrumKitPiece::PedalHat, 7},   {DrumKitPiece::Crash, 2},
      {DrumKitPiece::HighTom, 2},  {DrumKitPiece::MidTom, 2},     {DrumKitPiece::LowTom, 2},
      {DrumKitPiece::OpenHat, 1}};
  EXPECT_EQ(per_piece, expected);
}

TEST(DemoScore, KnownHitsSitWhereTheyShould) {
  const auto score = build_demo_score();
  // Ids do not follow time: demo-012 sits at 566 ms, before demo-011 at 1415. These three pin the
  // order of the opening hits.
  EXPECT_EQ(score.events[0].id, "demo-010");
  EXPECT_EQ(score.events[1].id, "demo-002");
  EXPECT_EQ(score.events[2].id, "demo-001");
  // The id must exist in the score, since the iterator is dereferenced straight away.
  const auto find = [&](std::string_view id) {
    return *std::find_if(score.events.begin(), score.events.end(), [&](const auto& e) { return e.id == id; });
  };
  struct Case { const char* id; std::uint64_t t; DrumKitPiece piece; DrumArticulation art; std::uint64_t duration; };
  // Times are beats * 60000 / 106, rounded to nearest: beat 1.75 is 990.57 ms and becomes 991, and
  // the last tom at beat 31.75 is 17971.7 and becomes 17972.
  const Case cases[] = {
      {"demo-003", 283, DrumKitPiece::ClosedHat, DrumArticulation::Normal, 95},
      {"demo-009", 1981, DrumKitPiece::ClosedHat, DrumArticulation::Normal, 95},
      {"demo-011", 1415, DrumKitPiece::Kick, DrumArticulation::Normal, 95},
      {"demo-012", 566, DrumKitPiece::Snare, DrumArticulation::Accent, 95},
      {"demo-013", 991, DrumKitPiece::Snare, DrumArticulation::Ghost, 95},
      {"demo-014", 1698, DrumKitPiece::Snare, DrumArticulation::Rimshot, 95},
      {"demo-022", 4245, DrumKitPiece::OpenHat, DrumArticulation::Normal, 260},
      {"demo-117", 17972, DrumKitPiece::LowTom, DrumArticulation::Accent, 95},
  };
  for (const auto& c : cases) {
    const auto e = find(c.id);
    EXPECT_EQ(e.timestamp_ms, c.t) << c.id;
    EXPECT_EQ(e.piece, c.piece) << c.id;
    EXPECT_EQ(e.articulation, c.art) << c.id;
    EXPECT_EQ(e.duration_ms, c.duration) << c.id;
  }
  EXPECT_EQ(score.events.back().id, "demo-117");
  // Bars 3 and 7 leave beat four to the toms: no hi-hat or ride there.
  for (const auto& e : score.events) {
    const bool cymbal = e.piece == DrumKitPiece::ClosedHat || e.piece == DrumKitPiece::Ride;
    // Bars count from 0 here, so these are the fourth and the eighth. For bar 3 the window runs
    // from 8490 to 9056 ms; both ends are cut down, so a hit on the next downbeat, rounded to
    // 9057, stays outside.
    for (double bar : {3.0, 7.0}) {
      const auto beat4 = static_cast<std::uint64_t>((bar * 4 + 3) * 60000.0 / 106.0);
      const auto next = static_cast<std::uint64_t>((bar * 4 + 4) * 60000.0 / 106.0);
      EXPECT_FALSE(cymbal && e.timestamp_ms >= beat4 && e.timestamp_ms < next) << e.id;
    }
  }
  // A second build must match in full, so nothing may depend on the clock or on chance.
  EXPECT_EQ(build_demo_score(), score);
}

TEST(DemoScore, JsonRoundTripGivesTheSameBytes) {
  const auto text = json_core::write_pretty(score_core::to_json(build_demo_score()));
  const auto tree = json_core::parse(text);
  ASSERT_TRUE(tree.has_value());
  const auto back = score_core::drum_score_from_json(*tree);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, build_demo_score());
  // Equal values are not enough: writing the parsed score again must reproduce the text exactly.
  EXPECT_EQ(json_core::write_pretty(score_core::to_json(*back)), text);
  // A whole float keeps its decimal point, and 0.96 is written short, without the extra digits of
  // its binary value.
  EXPECT_NE(text.find("\"tempoBpm\": 106.0,"), std::string::npos);
  EXPECT_NE(text.find("\"confidence\": 0.96,"), std::string::npos);
}

TEST(DemoWaveform, FollowsTheHits) {
  const auto score = build_demo_score();
  const auto points = build_demo_waveform(score);
  // The first point is at 0 and the last at the end, so 420 points leave 419 gaps of about 43.2
  // ms. A hit goes to the nearest point: 283 / 43.2 is 6.5 and a little more, hence point 7.
  ASSERT_EQ(points.size(), 420u);
  EXPECT_EQ(points.front().offset_ms, 0u);
  EXPECT_EQ(points.back().offset_ms, 18113u);
  // At 0 ms the crash (120), accented kick (114) and hi-hat meet: the crash leads.
  EXPECT_FLOAT_EQ(points[0].max, 120.0f / 127.0f * 0.92f);
  EXPECT_FLOAT_EQ(points[0].min, -points[0].max);
  EXPECT_FLOAT_EQ(points[0].rms, 0.56f * points[0].max);
  // The tails of the 0 ms hits end at point 4; the next hits (283 ms) land on point 7.
  EXPECT_EQ(points[5].max, 0.1f);
  EXPECT_EQ(points[6].max, 0.1f);
  // The kick at 1415 ms (velocity 102) outweighs the hi-hat beside it.
  EXPECT_FLOAT_EQ(points[33].max, 102.0f / 127.0f * 0.92f);
  for (const auto& p : points) {
    EXPECT_GE(p.max, 0.1f);
    EXPECT_LE(p.max, 0.96f);
  }
}

TEST(DemoProject, HoldsThePlaceholderSession) {
  const auto state = build_demo_project();
  EXPECT_EQ(state.input_kind, InputKind::AudioMix);
  EXPECT_EQ(state.source_name, "Pocket_Study_Studio_Mix.wav");
  EXPECT_FALSE(state.source_path.has_value());
  // The size agrees with the other fields for 16-bit samples: 18113 ms * 48 frames * 2 channels *
  // 2 bytes is 3477696.
  EXPECT_EQ(state.audio_metadata,
            (AudioMetadata{"Pocket_Study_Studio_Mix.wav", 18113, 48000, 2, "wav", 3477696, std::nullopt}));
  EXPECT_EQ(state.waveform.size(), 420u);
  EXPECT_TRUE(state.waveform_levels.empty());
  EXPECT_EQ(state.model_status.detail, "HTDemucs drum separation ready \xC2\xB7 100% local offline processing.");
  EXPECT_EQ(state.model_status.model_name, "HTDemucs FT Drums");
  ASSERT_EQ(state.mixer.stems.size(), 2u);
  EXPECT_EQ(state.mixer.stems[1], (MixerStemState{"other", "other", "Accompaniment", 0.85f, false, false, 18113, {}}));
  EXPECT_TRUE(state.has_drum_stem());
  EXPECT_EQ(state.analysis_options, AnalysisOptions{});
  // The loop spans the first four bars, 16 beats or 9056.6 ms cut to whole milliseconds, and
  // starts switched off.
  EXPECT_EQ(state.practice.loop_region, (LoopRegion{0, 9056, false}));
  EXPECT_EQ(state.practice.audition_mode, AuditionMode::Synth);
  EXPECT_EQ(state.practice.synth_volume, 0.95f);
  // The audio counts as loaded even though the session has no source path.
  EXPECT_TRUE(state.source_audio_loaded);
  EXPECT_EQ(state.score_revision, 1u);
  ASSERT_TRUE(state.score.has_value());
  EXPECT_EQ(state.score->events.size(), 117u);
}

}  // namespace
