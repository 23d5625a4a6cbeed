#include "tolvane_engine/domain/rhythm_spelling.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tolvane_engine;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

// 4/4 at 120 BPM: 2000 ms, 16 sixteenth ticks of 125 ms, 10 px per tick, staff space 10, bottom line at y 100.
MeasureLayout frame(double start_ms = 0.0, double end_ms = 2000.0) {
  MeasureLayout m;
  m.start_ms = start_ms;
  m.end_ms = end_ms;
  m.staff_bottom = 100.0f;
  m.content_left = 0.0f;
  m.content_right = 160.0f;
  return m;
}

DrumScoreEvent hit(std::uint64_t ms, DrumKitPiece piece = DrumKitPiece::ClosedHat,
                   DrumArticulation art = DrumArticulation::Normal) {
  DrumScoreEvent e;
  e.id = "t" + std::to_string(ms);
  e.timestamp_ms = ms;
  e.piece = piece;
  e.articulation = art;
  return e;
}

std::vector<DrumScoreEvent> at_ticks(std::vector<int> ticks, double tick_ms = 125.0,
                                     DrumKitPiece piece = DrumKitPiece::ClosedHat) {
  std::vector<DrumScoreEvent> out;
  for (int t : ticks) out.push_back(hit(static_cast<std::uint64_t>(t * tick_ms), piece));
  return out;
}

MeasureLayout spell(const std::vector<DrumScoreEvent>& hits, std::uint8_t num = 4, std::uint8_t den = 4,
                    std::uint8_t sub = 4, MeasureLayout m = frame()) {
  const double grid = 60000.0 / 120.0 / sub;
  spell_rhythm(m, hits, num, den, sub, grid, 10.0f);
  return m;
}

std::vector<int> flag_counts(const MeasureLayout& m) {
  std::vector<int> out;
  for (const auto& s : m.stems) out.push_back(s.flag_count);
  return out;
}

// A beam as (level, x1, x2); all of these cases beam one voice at one height per level.
struct Beam {
  int level;
  float x1, x2;
  bool operator==(const Beam&) const = default;
};
std::vector<Beam> beams(const MeasureLayout& m) {
  std::vector<Beam> out;
  for (const auto& b : m.beams) out.push_back({b.level, b.x1, b.x2});
  return out;
}

struct Rest {
  int value;
  float x;
  bool operator==(const Rest&) const = default;
};
std::vector<Rest> rests(const MeasureLayout& m) {
  std::vector<Rest> out;
  for (const auto& r : m.rests) out.push_back({r.value, r.x});
  return out;
}

TEST(SpellRhythm, SpellsCommonMeasures) {
  struct Case {
    const char* name;
    std::vector<int> ticks;
    std::uint8_t num, den, sub;
    std::vector<int> flags;
    std::vector<Beam> beams;
    std::vector<Rest> rests;
    std::size_t unbeamed_flags;
  };
  // Stems up sit 4.8 px right of their heads.
  const Case cases[] = {
      {"eighths", {0, 2, 4, 6, 8, 10, 12, 14}, 4, 4, 4, {1, 1, 1, 1, 1, 1, 1, 1},
       {{1, 4.8f, 24.8f}, {1, 44.8f, 64.8f}, {1, 84.8f, 104.8f}, {1, 124.8f, 144.8f}}, {}, 0},
      {"three sixteenths and a quarter", {0, 1, 2, 3}, 4, 4, 4, {2, 2, 2, 0},
       {{1, 4.8f, 24.8f}, {2, 4.8f, 24.8f}}, {{1, 120.0f}}, 0},
      {"eighth and two sixteenths", {0, 2, 3, 4}, 4, 4, 4, {1, 2, 2, 0},
       {{1, 4.8f, 34.8f}, {2, 24.8f, 34.8f}}, {{1, 120.0f}}, 0},
      {"sixteenth eighth sixteenth", {0, 1, 3, 4}, 4, 4, 4, {2, 1, 2, 0},
       {{1, 4.8f, 34.8f}, {2, 4.8f, 12.0f}, {2, 27.6f, 34.8f}}, {{1, 120.0f}}, 0},
      {"quarters on one and three", {0, 8}, 4, 4, 4, {0, 0}, {}, {{2, 60.0f}, {2, 140.0f}}, 0},
      // 6/8 at two ticks per quarter: 6 ticks, beamed in dotted-quarter groups of three.
      {"six eighths in 6/8", {0, 1, 2, 3, 4, 5}, 6, 8, 2, {1, 1, 1, 1, 1, 1},
       {{1, 4.8f, 58.13333f}, {1, 84.8f, 138.13333f}}, {}, 0},
      // A lone eighth keeps its flag; the quarter after it reaches into beat two.
      {"lone eighth", {0, 2}, 4, 4, 4, {1, 0}, {}, {{1, 120.0f}}, 1},
      // Thirds of a beat: a gap of two ticks halves 3 down to 1 tick, two flags.
      {"triplet gap", {0, 2}, 4, 4, 3, {2, 0}, {}, {{1, 120.0f}}, 1},
      // 7/8 in sixteenths: 14 ticks; a half rest cannot start off its grid, and the trailing half beat gets no rest.
      {"seven eight", {0}, 7, 8, 4, {0}, {}, {{2, 6.0f / 14.0f * 160.0f}, {2, 10.0f / 14.0f * 160.0f}}, 0},
  };
  for (const auto& c : cases) {
    const double tick_ms = 60000.0 / 120.0 / c.sub;
    MeasureLayout m = frame(0.0, 60000.0 / 120.0 * score_core::TimeSignature::quarter_beats_per_measure(c.num, c.den));
    m = spell(at_ticks(c.ticks, tick_ms), c.num, c.den, c.sub, m);
    EXPECT_EQ(flag_counts(m), c.flags) << c.name;
    const auto got = beams(m);
    ASSERT_EQ(got.size(), c.beams.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].level, c.beams[i].level) << c.name << " beam " << i;
      EXPECT_FLOAT_EQ(got[i].x1, c.beams[i].x1) << c.name << " beam " << i;
      EXPECT_FLOAT_EQ(got[i].x2, c.beams[i].x2) << c.name << " beam " << i;
    }
    const auto got_rests = rests(m);
    ASSERT_EQ(got_rests.size(), c.rests.size()) << c.name;
    for (std::size_t i = 0; i < got_rests.size(); ++i) {
      EXPECT_EQ(got_rests[i].value, c.rests[i].value) << c.name;
      EXPECT_FLOAT_EQ(got_rests[i].x, c.rests[i].x) << c.name;
    }
    EXPECT_EQ(m.flags.size(), c.unbeamed_flags) << c.name;
    for (const auto& s : m.stems) {
      EXPECT_FALSE(s.stem_down);
      EXPECT_EQ(s.beamed, s.flag_count > 0 && c.unbeamed_flags == 0) << c.name;
    }
  }
}

TEST(SpellRhythm, BeamsAndSecondaryLevelsSitOnTheStemEnds) {
  const auto m = spell(at_ticks({0, 1, 3, 4}));
  // Hi-hat heads at y 55; stems up end 33.5 px higher; level 2 lies 4.2 px toward the heads.
  ASSERT_EQ(m.beams.size(), 3u);
  EXPECT_FLOAT_EQ(m.beams[0].y1, 21.5f);
  EXPECT_FLOAT_EQ(m.beams[1].y1, 25.7f);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m.stems[i].end_y, 21.5f);
  EXPECT_FLOAT_EQ(m.stems[3].end_y, 21.5f);  // the quarter is unbeamed, its own length
  EXPECT_FALSE(m.stems[3].beamed);
}

TEST(SpellRhythm, EmptyMeasureGetsOneWholeRest) {
  const auto m = spell({});
  ASSERT_EQ(m.rests.size(), 1u);
  EXPECT_EQ(m.rests[0], (LayoutRest{80.0f, 70.0f, 0, true}));
  EXPECT_TRUE(m.notes.empty() && m.stems.empty() && m.beams.empty() && m.flags.empty());
}

TEST(SpellRhythm, KickOnlyMeasureHasStemsDownAndNoRests) {
  const auto m = spell(at_ticks({0, 8}, 125.0, DrumKitPiece::Kick));
  ASSERT_EQ(m.stems.size(), 2u);
  EXPECT_TRUE(m.stems[0].stem_down);
  EXPECT_EQ(m.stems[0].voice, 1);
  EXPECT_FLOAT_EQ(m.stems[0].x, -4.8f);
  EXPECT_TRUE(m.rests.empty());
}

TEST(SpellRhythm, SplitsHandsAndFeetAtOneTick) {
  const auto m = spell({hit(0, DrumKitPiece::Kick), hit(0, DrumKitPiece::Snare), hit(0, DrumKitPiece::ClosedHat)});
  ASSERT_EQ(m.notes.size(), 3u);
  EXPECT_EQ(m.notes[0].piece, DrumKitPiece::ClosedHat);
  EXPECT_EQ(m.notes[1].piece, DrumKitPiece::Snare);
  EXPECT_EQ(m.notes[2].piece, DrumKitPiece::Kick);
  ASSERT_EQ(m.stems.size(), 2u);
  struct StemCase { std::size_t hits; float x, base_y, end_y; int voice; bool down; };
  const StemCase want[] = {{2, 4.8f, 75.0f, 21.5f, 0, false}, {1, -4.8f, 95.0f, 128.5f, 1, true}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(m.stems[i].hit_ids.size(), want[i].hits);
    EXPECT_FLOAT_EQ(m.stems[i].x, want[i].x);
    EXPECT_FLOAT_EQ(m.stems[i].base_y, want[i].base_y);
    EXPECT_FLOAT_EQ(m.stems[i].end_y, want[i].end_y);
    EXPECT_EQ(m.stems[i].voice, want[i].voice);
    EXPECT_EQ(m.stems[i].stem_down, want[i].down);
    EXPECT_FALSE(m.stems[i].beamed);
  }
  EXPECT_FLOAT_EQ(m.notes[0].y, 55.0f);
  EXPECT_EQ(m.notes[2].staff_position, 1);
}

TEST(SpellRhythm, HeadsAndMarksFollowPieceAndArticulation) {
  struct Case { DrumKitPiece piece; DrumArticulation art; int head; std::vector<std::uint8_t> marks; };
  using P = DrumKitPiece;
  using A = DrumArticulation;
  const Case cases[] = {
      {P::OpenHat, A::Accent, 1, {2, 0}}, {P::Ride, A::Bell, 2, {5}},    {P::Snare, A::SideStick, 1, {4}},
      {P::Snare, A::Normal, 0, {}},       {P::Crash, A::Choke, 1, {6}},  {P::Snare, A::Ghost, 0, {1}},
      {P::LowTom, A::Rimshot, 0, {3}},    {P::ClosedHat, A::Bell, 1, {5}},
  };
  for (const auto& c : cases) {
    const auto m = spell({hit(0, c.piece, c.art)});
    ASSERT_EQ(m.notes.size(), 1u);
    EXPECT_EQ(m.notes[0].head, c.head) << score_core::to_string(c.piece);
    EXPECT_EQ(m.notes[0].marks, c.marks) << score_core::to_string(c.piece);
  }
}

TEST(SpellRhythm, ClampsHitsOutsideTheMeasure) {
  const auto m = spell({hit(990), hit(3500)}, 4, 4, 4, frame(1000.0, 3000.0));
  ASSERT_EQ(m.notes.size(), 2u);
  EXPECT_FLOAT_EQ(m.notes[0].x, 0.0f);
  EXPECT_FLOAT_EQ(m.notes[1].x, 150.0f);  // the last of 16 ticks
  // Degenerate arguments still place the hits: 0 subdivisions count as 1, a 0 ms grid as 1 ms.
  MeasureLayout odd = frame();
  spell_rhythm(odd, at_ticks({0, 8}), 4, 4, 0, 0.0, 10.0f);
  EXPECT_EQ(odd.notes.size(), 2u);
  EXPECT_FLOAT_EQ(odd.notes[1].x, 120.0f);  // tick clamped to the last of 4
}

}  // namespace
