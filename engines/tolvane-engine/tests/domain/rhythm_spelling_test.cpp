#include "tolvane_engine/domain/rhythm_spelling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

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
  m.staff_top = 60.0f;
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

// A beam as (level, first stem, last stem); a partial beam as (level, stem, stem) pointing -1
// left or 1 right of it.
struct Beam {
  int level, first, last, partial;
  bool operator==(const Beam&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Beam& b) {
  return os << "{" << b.level << ", " << b.first << ", " << b.last << ", " << b.partial << "}";
}
std::vector<Beam> beams(const MeasureLayout& m) {
  const auto stem_at = [&](float x) {
    for (std::size_t i = 0; i < m.stems.size(); ++i) {
      if (std::fabs(m.stems[i].x - x) < 0.01f) return static_cast<int>(i);
    }
    return -1;
  };
  std::vector<Beam> out;
  for (const auto& b : m.beams) {
    const int a = stem_at(b.x1);
    const int e = stem_at(b.x2);
    if (a >= 0 && e >= 0) {
      out.push_back({b.level, a, e, 0});
    } else {
      out.push_back(a >= 0 ? Beam{b.level, a, a, 1} : Beam{b.level, e, e, -1});
    }
  }
  return out;
}

TEST(SpellRhythm, FlagsAndBeamsOfCommonBeats) {
  struct Case {
    const char* name;
    std::vector<int> ticks;  // of the grid
    std::uint8_t num, den, sub;
    std::vector<int> flags;
    std::vector<Beam> beams;
    std::size_t unbeamed_flags;
  };
  const Case cases[] = {
      {"eighths", {0, 2, 4, 6, 8, 10, 12, 14}, 4, 4, 4, {1, 1, 1, 1, 1, 1, 1, 1},
       {{1, 0, 1, 0}, {1, 2, 3, 0}, {1, 4, 5, 0}, {1, 6, 7, 0}}, 0},
      // The fourth sixteenth ends with its beat.
      {"four sixteenths", {0, 1, 2, 3}, 4, 4, 4, {2, 2, 2, 2}, {{1, 0, 3, 0}, {2, 0, 3, 0}}, 0},
      {"eighth and two sixteenths", {0, 2, 3, 4}, 4, 4, 4, {1, 2, 2, 0}, {{1, 0, 2, 0}, {2, 1, 2, 0}}, 0},
      {"sixteenth eighth sixteenth", {0, 1, 3, 4}, 4, 4, 4, {2, 1, 2, 0}, {{1, 0, 2, 0}, {2, 0, 0, 1}, {2, 2, 2, -1}}, 0},
      {"dotted eighth and sixteenth", {0, 3, 4}, 4, 4, 4, {1, 2, 0}, {{1, 0, 1, 0}, {2, 1, 1, -1}}, 0},
      {"sixteenth and dotted eighth", {0, 1, 4}, 4, 4, 4, {2, 1, 0}, {{1, 0, 1, 0}, {2, 0, 0, 1}}, 0},
      {"quarters on one and three", {0, 8}, 4, 4, 4, {0, 0}, {}, 0},
      // 6/8 at two ticks per quarter: beamed in dotted-quarter groups of three.
      {"six eighths in 6/8", {0, 1, 2, 3, 4, 5}, 6, 8, 2, {1, 1, 1, 1, 1, 1}, {{1, 0, 2, 0}, {1, 3, 5, 0}}, 0},
      {"a lone eighth after an eighth rest", {0, 6}, 4, 4, 4, {0, 1}, {}, 1},
      // Thirds of a beat: a quarter and an eighth of a triplet, nothing to beam.
      {"shuffle", {0, 2}, 4, 4, 3, {0, 1}, {}, 1},
      {"triplet eighths", {0, 1, 2, 3}, 4, 4, 3, {1, 1, 1, 0}, {{1, 0, 2, 0}}, 0},
  };
  for (const auto& c : cases) {
    const double tick_ms = 60000.0 / 120.0 / c.sub;
    MeasureLayout m = frame(0.0, 60000.0 / 120.0 * score_core::TimeSignature::quarter_beats_per_measure(c.num, c.den));
    m = spell(at_ticks(c.ticks, tick_ms), c.num, c.den, c.sub, m);
    EXPECT_EQ(flag_counts(m), c.flags) << c.name;
    EXPECT_EQ(beams(m), c.beams) << c.name;
    EXPECT_EQ(m.flags.size(), c.unbeamed_flags) << c.name;
    for (const auto& s : m.stems) {
      EXPECT_FALSE(s.stem_down);
      EXPECT_EQ(s.beamed, s.flag_count > 0 && c.unbeamed_flags == 0) << c.name;
    }
  }
}

TEST(SpellRhythm, RestsStandAtTheirBeatsAndTheAndOfThreeGetsItsEighthRest) {
  // Only the and of three: a half rest on one, an eighth rest on three, a quarter rest on four.
  const auto m = spell(at_ticks({10}));
  ASSERT_EQ(m.rests.size(), 3u);
  EXPECT_EQ(m.rests[0].value, 1);
  EXPECT_FLOAT_EQ(m.rests[0].x, m.beat_x[0]);
  EXPECT_EQ(m.rests[1].value, 3);
  EXPECT_FLOAT_EQ(m.rests[1].x, m.beat_x[2]);
  EXPECT_EQ(m.rests[2].value, 2);
  EXPECT_FLOAT_EQ(m.rests[2].x, m.beat_x[3]);
  for (const auto& r : m.rests) EXPECT_FLOAT_EQ(r.y, 80.0f);  // the middle line
  ASSERT_EQ(m.flags.size(), 1u);
  EXPECT_EQ(m.flags[0].count, 1);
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
  // The last sixteenth: three quarters into the last beat.
  EXPECT_FLOAT_EQ(m.notes[1].x, m.beat_x[3] + 0.75f * (m.beat_x[4] - m.beat_x[3]));
  // Degenerate arguments still place the hits: 0 subdivisions count as 1, a 0 ms grid as 1 ms.
  MeasureLayout odd = frame();
  spell_rhythm(odd, at_ticks({0, 8}), 4, 4, 0, 0.0, 10.0f);
  EXPECT_EQ(odd.notes.size(), 2u);
  EXPECT_FLOAT_EQ(odd.notes[1].x, 120.0f);  // tick clamped to the last of 4
}

TEST(SpellRhythm, TheUpperHeadOfASecondStandsRightOfTheStem) {
  // Ride, hi-hat and crash at one tick: the hi-hat is a step above the ride, the crash a step
  // above the hi-hat, which has moved: only the hi-hat moves.
  const auto m = spell({hit(0, DrumKitPiece::Crash), hit(0, DrumKitPiece::Ride), hit(0, DrumKitPiece::ClosedHat)});
  ASSERT_EQ(m.notes.size(), 3u);
  for (const auto& n : m.notes) {
    const float shift = n.piece == DrumKitPiece::ClosedHat ? 10.7f : 0.0f;
    EXPECT_NEAR(n.x, shift, 1e-4f) << score_core::to_string(n.piece);
  }
  ASSERT_EQ(m.stems.size(), 1u);
  EXPECT_FLOAT_EQ(m.stems[0].x, 4.8f);
}

TEST(SpellRhythm, DottedNotesCarryTheirDots) {
  const auto m = spell(at_ticks({0, 3}));
  ASSERT_EQ(m.notes.size(), 2u);
  EXPECT_EQ(m.notes[0].dots, 1);
  EXPECT_EQ(m.notes[1].dots, 0);
}

TEST(SpellRhythm, TupletsTakeTheirNumberOverTheBeamOrOnABracket) {
  struct Case {
    const char* name;
    std::vector<int> thirds;  // ticks of a triplet-eighth grid
    DrumKitPiece piece;
    bool bracket;
    bool below;
  };
  const Case cases[] = {
      {"three beamed eighths", {0, 1, 2, 3}, DrumKitPiece::Snare, false, false},
      {"a rest first", {1, 2, 3}, DrumKitPiece::Snare, true, false},
      {"a quarter and an eighth", {0, 2, 3}, DrumKitPiece::Snare, true, false},
      {"the feet's triplet", {0, 1, 2, 3}, DrumKitPiece::Kick, false, true},
  };
  for (const auto& c : cases) {
    const auto m = spell(at_ticks(c.thirds, 500.0 / 3.0, c.piece), 4, 4, 3);
    ASSERT_EQ(m.tuplets.size(), 1u) << c.name;
    const auto& t = m.tuplets[0];
    EXPECT_EQ(t.number, 3) << c.name;
    EXPECT_EQ(t.bracket, c.bracket) << c.name;
    EXPECT_EQ(t.below, c.below) << c.name;
    // Beyond every stem end of its beat by a staff space, and over the bar number.
    if (!c.below) {
      EXPECT_LE(t.y, 60.0f - 39.0f) << c.name;
    }
    for (const auto& st : m.stems) {
      if (st.x > m.beat_x[1]) continue;
      if (c.below) {
        EXPECT_GE(t.y, st.end_y + 10.0f - 1e-3f) << c.name;
      } else {
        EXPECT_LE(t.y, st.end_y - 10.0f + 1e-3f) << c.name;
      }
    }
    EXPECT_LT(t.x1, t.x2) << c.name;
    EXPECT_LE(t.x2, m.beat_x[1]) << c.name;
    if (!c.bracket) {
      EXPECT_FLOAT_EQ(t.x1, m.stems[0].x) << c.name;
      EXPECT_FLOAT_EQ(t.x2, m.stems[2].x) << c.name;
    }
  }
  // The rest that opens a tuplet is inside its bracket.
  const auto rest_first = spell(at_ticks({1, 2, 3}, 500.0 / 3.0), 4, 4, 3);
  ASSERT_FALSE(rest_first.rests.empty());
  EXPECT_LT(rest_first.tuplets[0].x1, rest_first.rests[0].x);
}

TEST(SpellRhythm, BeatsOfDenserNotesAreWider) {
  // Sixteenths in beat one, quarters after: at a roomy width every beat gets its share; at a
  // tight one the sixteenths keep their spacing and the quarters give up the room.
  const auto hits = at_ticks({0, 1, 2, 3, 4, 8, 12});
  MeasureLayout roomy = frame();
  roomy.content_right = 400.0f;
  roomy = spell(hits, 4, 4, 4, roomy);
  ASSERT_EQ(roomy.beat_x.size(), 5u);
  for (std::size_t b = 0; b < 4; ++b) EXPECT_NEAR(roomy.beat_x[b + 1] - roomy.beat_x[b], 100.0f, 1e-3f);
  const auto tight = spell(hits);
  const float need = 4.0f * kMinOnsetSpacing * 10.0f;
  EXPECT_NEAR(tight.beat_x[1] - tight.beat_x[0], need, 1e-3f);
  EXPECT_NEAR(tight.beat_x[4], 160.0f, 1e-3f);
  EXPECT_EQ(tight.beat_ms, (std::vector<double>{0.0, 500.0, 1000.0, 1500.0, 2000.0}));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(tight.notes[i].x - tight.notes[i - 1].x, need / 4.0f, 1e-3f);
}

}  // namespace
