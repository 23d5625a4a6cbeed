#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engrave_core/glyphs.hpp"
#include "engrave_core/sheet.hpp"

using namespace engrave_core;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

namespace {

std::map<std::string, int> tag_counts(const ContentOps& ops) {
  std::map<std::string, int> out;
  for (const auto& o : ops) {
    if (o.op == "BMC") ++out[std::get<pdf::Name>(o.operands[0]).value];
  }
  return out;
}

DrumScoreEvent hit(std::uint64_t ms, DrumKitPiece piece, DrumArticulation art = DrumArticulation::Normal,
                   std::uint64_t duration = 90) {
  DrumScoreEvent e;
  e.id = "h" + std::to_string(ms) + "-" + std::to_string(static_cast<int>(piece));
  e.timestamp_ms = ms;
  e.duration_ms = duration;
  e.piece = piece;
  e.articulation = art;
  return e;
}

// One measure of a normalized 120 BPM score painted between 88 and 559.
ContentOps paint_measure(std::vector<DrumScoreEvent> events, score_core::TimeSignature meter = {}) {
  DrumScore score;
  score.time_signature = meter;
  score.events = std::move(events);
  score.normalize();
  ContentOps ops;
  paint_measure_notes(ops, score, paginate_sheet(score), 0, 88.0f, 559.0f, 686.0f);
  return ops;
}

}  // namespace

TEST(GlyphPainting, HeadsAndMarksByPieceAndArticulation) {
  using T = std::map<std::string, int>;
  struct Case {
    const char* name;
    DrumScoreEvent event;
    T expected;  // tags besides the stem, flags and beat rests
  };
  const Case cases[] = {
      {"snare ghost", hit(0, DrumKitPiece::Snare, DrumArticulation::Ghost), {{"NoteheadNormal", 1}, {"GhostParentheses", 1}}},
      {"snare rimshot", hit(0, DrumKitPiece::Snare, DrumArticulation::Rimshot), {{"NoteheadX", 1}}},
      {"side stick", hit(0, DrumKitPiece::Snare, DrumArticulation::SideStick), {{"NoteheadX", 1}}},
      {"ride bell", hit(0, DrumKitPiece::Ride, DrumArticulation::Bell), {{"NoteheadX", 1}, {"Bell", 1}}},
      {"accented open hat", hit(0, DrumKitPiece::OpenHat, DrumArticulation::Accent),
       {{"NoteheadX", 1}, {"Accent", 1}, {"OpenHatMarker", 1}}},
      {"choked crash", hit(0, DrumKitPiece::Crash, DrumArticulation::Choke), {{"NoteheadX", 1}, {"Choke", 1}}},
      {"tom", hit(0, DrumKitPiece::LowTom), {{"NoteheadNormal", 1}}},
  };
  for (const Case& c : cases) {
    auto tags = tag_counts(paint_measure({c.event}));
    for (const char* skip : {"StemUp", "StemDown", "Flag", "BeatRest"}) tags.erase(skip);
    EXPECT_EQ(tags, c.expected) << c.name;
  }
}

TEST(GlyphPainting, FlagsFollowDurationInBeats) {
  struct Case {
    DrumKitPiece piece;
    std::uint64_t duration_ms;  // beat is 500 ms
    int flags;
  };
  const Case cases[] = {
      {DrumKitPiece::Kick, 150, 2}, {DrumKitPiece::Kick, 200, 2}, {DrumKitPiece::Kick, 201, 1},
      {DrumKitPiece::ClosedHat, 250, 1}, {DrumKitPiece::ClosedHat, 400, 1}, {DrumKitPiece::ClosedHat, 401, 0},
  };
  for (const Case& c : cases) {
    auto tags = tag_counts(paint_measure({hit(0, c.piece, DrumArticulation::Normal, c.duration_ms)}));
    EXPECT_EQ(tags["Flag"], c.flags) << c.duration_ms;
  }
}

TEST(GlyphPainting, FeetFlagsCurveLeftFromTheLowerStemEnd) {
  auto ops = paint_measure({hit(0, DrumKitPiece::Kick, DrumArticulation::Normal, 150)});
  std::vector<std::vector<float>> flag_starts;
  for (std::size_t i = 0; i + 4 < ops.size(); ++i) {
    if (ops[i].op == "BMC" && std::get<pdf::Name>(ops[i].operands[0]).value == "Flag") {
      const auto& m = ops[i + 4];  // q, G, w, m
      const auto& c = ops[i + 5];
      ASSERT_EQ(m.op, "m");
      flag_starts.push_back({std::get<float>(m.operands[0]), std::get<float>(m.operands[1]),
                             std::get<float>(c.operands[0]), std::get<float>(c.operands[5])});
    }
  }
  ASSERT_EQ(flag_starts.size(), 2u);
  const float sx = 96.0f - 4.2f;
  const float stem_end = 686.0f + 4.0f - 27.0f;
  EXPECT_FLOAT_EQ(flag_starts[0][0], sx);
  EXPECT_FLOAT_EQ(flag_starts[0][1], stem_end);
  EXPECT_FLOAT_EQ(flag_starts[1][1], stem_end + 5.0f);
  EXPECT_FLOAT_EQ(flag_starts[0][2], sx - 7.0f);
  EXPECT_FLOAT_EQ(flag_starts[0][3], stem_end + 11.0f);
}

TEST(GlyphPainting, BeamedNotesHaveNoFlags) {
  auto tags = tag_counts(paint_measure({hit(0, DrumKitPiece::ClosedHat), hit(250, DrumKitPiece::ClosedHat)}));
  EXPECT_EQ(tags["Flag"], 0);
  EXPECT_EQ(tags["Beam"], 1);
  EXPECT_EQ(tags["BeamEighth"], 1);
}

TEST(GlyphPainting, RestsPerEmptyBeatOfTheMeter) {
  struct Case {
    const char* name;
    std::vector<DrumScoreEvent> events;
    score_core::TimeSignature meter;
    int beat_rests;
    int measure_rests;
  };
  const Case cases[] = {
      {"empty measure", {}, {4, 4}, 0, 1},
      {"only beat 3 of 4/4", {hit(1000, DrumKitPiece::Snare)}, {4, 4}, 3, 0},
      // 6/8 at 120 BPM: 1500 ms, six 250 ms beats; the hit fills the second one.
      {"6/8 eighth beats", {hit(250, DrumKitPiece::Snare)}, {6, 8}, 5, 0},
  };
  for (const Case& c : cases) {
    auto tags = tag_counts(paint_measure(c.events, c.meter));
    EXPECT_EQ(tags["BeatRest"], c.beat_rests) << c.name;
    EXPECT_EQ(tags["MeasureRest"], c.measure_rests) << c.name;
  }
}

TEST(GlyphPainting, TimeSignatureCentredByEstimatedWidth) {
  DrumScore score;
  score.time_signature = {12, 8};
  ContentOps ops;
  paint_time_signature(ops, score, 686.0f);
  std::vector<float> xs;
  for (const auto& o : ops) {
    if (o.op == "Td") xs.push_back(std::get<float>(o.operands[0]));
  }
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_FLOAT_EQ(xs[0], 69.0f - 12.48f / 2.0f);
  EXPECT_FLOAT_EQ(xs[1], 69.0f - 6.24f / 2.0f);
}
