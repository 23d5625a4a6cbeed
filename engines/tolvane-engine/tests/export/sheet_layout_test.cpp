// The sheet's measures on its systems: the chart's bars, and as many a system as keep their
// notes apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engrave_core/sheet.hpp"
#include "tolvane_engine/domain/measure_rhythm.hpp"
#include "tolvane_engine/export/sheet_speller.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

DrumScoreEvent hit(std::uint64_t ms, DrumKitPiece piece = DrumKitPiece::Snare,
                   DrumArticulation art = DrumArticulation::Normal) {
  DrumScoreEvent e;
  e.id = "h" + std::to_string(ms) + std::string(score_core::to_string(piece));
  e.timestamp_ms = ms;
  e.piece = piece;
  e.articulation = art;
  return e;
}

// 4/4 at 120 BPM; bar b of the groove starts at `from` + 2000 b.
DrumScore groove(std::uint64_t bars, bool sixteenths, std::uint64_t from = 0) {
  DrumScore s;
  for (std::uint64_t b = 0; b < bars; ++b) {
    const std::uint64_t t0 = from + b * 2000;
    for (std::uint64_t k = 0; k < 16; k += sixteenths ? 1 : 2) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::ClosedHat));
    s.events.push_back(hit(t0 + 500, DrumKitPiece::Snare, DrumArticulation::Accent));
    s.events.push_back(hit(t0 + 1500, DrumKitPiece::Snare, DrumArticulation::Accent));
    if (sixteenths) {
      for (std::uint64_t k : {3u, 6u, 7u, 9u, 15u}) {
        s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Snare, DrumArticulation::Ghost));
      }
    }
    s.events.push_back(hit(t0, DrumKitPiece::Kick));
    s.events.push_back(hit(t0 + 1000, DrumKitPiece::Kick));
  }
  s.normalize();
  return s;
}

std::size_t widest_system(const engrave_core::SheetLayout& layout) {
  std::size_t most = 0;
  for (const auto& s : layout.systems) most = std::max(most, s.measures.size());
  return most;
}

// Stems of one direction closer than the engraving minimum, in the sheet's spaces of 8.
std::size_t crowded(const engrave_core::SheetLayout& layout) {
  std::size_t count = 0;
  for (const auto& system : layout.systems) {
    for (const bool down : {false, true}) {
      std::vector<float> xs;
      for (const auto& m : system.measures) {
        const float left = engrave_core::kSheetSystemLeft + m.x_start + engrave_core::kSheetContentInset;
        const float right = engrave_core::kSheetSystemLeft + m.x_end - engrave_core::kSheetContentEndInset;
        for (const auto& s : layout.speller({m.index, left, right}).stems) {
          if (s.down == down) xs.push_back(s.x);
        }
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 1; i < xs.size(); ++i) {
        count += xs[i] - xs[i - 1] < tolvane_engine::kMinOnsetSpacing * engrave_core::kSheetStaffSpace - 0.01f;
      }
    }
  }
  return count;
}

}  // namespace

TEST(SheetLayout, HoldsAsManyMeasuresASystemAsKeepTheirNotesApart) {
  struct Case {
    const char* name;
    DrumScore score;
    std::size_t per_system;
  };
  const Case cases[] = {
      {"quarter-note hats, four a system", [] {
         DrumScore s;
         for (std::uint64_t t = 0; t < 16000; t += 500) s.events.push_back(hit(t, DrumKitPiece::ClosedHat));
         s.normalize();
         return s;
       }(),
       4},
      {"eighth-note hats, four a system", groove(8, false), 4},
      // Two ghosts side by side need their parentheses' room.
      {"sixteenths with ghosts", groove(8, true), 3},
  };
  for (const Case& c : cases) {
    const auto layout = tolvane_engine::sheet_layout(c.score, 3);
    EXPECT_EQ(layout.measure_count, 8u) << c.name;
    EXPECT_EQ(widest_system(layout), c.per_system) << c.name;
    EXPECT_EQ(crowded(layout), 0u) << c.name;
    // Every system but a short last one spans the whole width.
    for (std::size_t s = 0; s + 1 < layout.systems.size(); ++s) {
      EXPECT_NEAR(layout.systems[s].measures.back().x_end, engrave_core::kSheetSystemWidth, 0.01f) << c.name;
    }
  }
}

TEST(SheetLayout, SixteenBarsOfSixteenthsWithGhostsTakeOnePageAtFourBarsALine) {
  // Sixteenth hats, kick and backbeat, ghost snares on the a of one, the and of two, the e and
  // the a of three; a bar of eighths after them.
  DrumScore s;
  for (std::uint64_t b = 0; b < 17; ++b) {
    const std::uint64_t t0 = b * 2000;
    for (std::uint64_t k = 0; k < 16; k += b < 16 ? 1 : 2) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::ClosedHat));
    for (std::uint64_t k : {4u, 12u}) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Snare, DrumArticulation::Accent));
    if (b < 16) {
      for (std::uint64_t k : {3u, 6u, 9u, 11u}) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Snare, DrumArticulation::Ghost));
    }
    for (std::uint64_t k : {0u, 7u, 8u, 10u}) s.events.push_back(hit(t0 + k * 125, DrumKitPiece::Kick));
  }
  s.normalize();
  struct Case {
    std::size_t bars;
    std::vector<std::size_t> per_system;
  };
  // The seventeenth bar never stands alone on its system: it takes one from the line before.
  for (const Case& c : {Case{16, {4, 4, 4, 4}}, Case{17, {4, 4, 4, 3, 2}}}) {
    DrumScore part = s;
    std::erase_if(part.events, [&](const DrumScoreEvent& e) { return e.timestamp_ms >= c.bars * 2000; });
    const auto layout = tolvane_engine::sheet_layout(part, 3);
    std::vector<std::size_t> per_system;
    for (const auto& system : layout.systems) per_system.push_back(system.measures.size());
    EXPECT_EQ(per_system, c.per_system) << c.bars;
    EXPECT_EQ(crowded(layout), 0u) << c.bars;
    EXPECT_EQ(engrave_core::paginate_sheet(part, layout).page_count, 1u) << c.bars;
  }
}

TEST(SheetLayout, WritesAShuffleAsStraightEighthsUnderOneSwingMark) {
  // Four bars of a shuffle at 90 BPM (hats on each beat and its last third), then a bar of
  // straight eighths and a shuffle bar again: the view and the sheet mark where swing begins.
  DrumScore s;
  const double beat = 60000.0 / 90.0;
  for (int b = 0; b < 6; ++b) {
    for (int k = 0; k < 4; ++k) {
      const double t0 = (b * 4 + k) * beat;
      s.events.push_back(hit(static_cast<std::uint64_t>(std::lround(t0)), DrumKitPiece::ClosedHat));
      const double off = t0 + (b == 4 ? beat / 2.0 : 2.0 * beat / 3.0);
      s.events.push_back(hit(static_cast<std::uint64_t>(std::lround(off)), DrumKitPiece::ClosedHat));
    }
    s.events.push_back(hit(static_cast<std::uint64_t>(std::lround((b * 4 + 1) * beat)), DrumKitPiece::Snare));
  }
  s.tempo_bpm = 90.0f;
  s.normalize();
  const auto view = tolvane_engine::layout_score(s, {});
  ASSERT_EQ(view.measures.size(), 6u);
  const auto sheet = tolvane_engine::sheet_layout(s, 2);
  for (std::size_t m = 0; m < 6; ++m) {
    const bool marked = m == 0 || m == 5;
    EXPECT_EQ(view.measures[m].swing_mark.has_value(), marked) << m;
    EXPECT_TRUE(view.measures[m].tuplets.empty()) << m;
    const auto spelled = sheet.speller({m, 100.0f, 400.0f});
    EXPECT_EQ(spelled.glyphs.size(), marked ? 5u : 0u) << m;  // two eighths, a quarter, an eighth, the 3
    EXPECT_EQ(spelled.strokes.size(), marked ? 6u : 0u) << m;  // the equals sign and the bracket
    EXPECT_TRUE(spelled.tuplets.empty()) << m;
  }
  // The swung eighth stands on its beat's half.
  const auto& one = view.measures[1];
  std::vector<float> hats;
  for (const auto& n : one.notes) {
    if (n.piece == DrumKitPiece::ClosedHat) hats.push_back(n.x);
  }
  std::sort(hats.begin(), hats.end());
  ASSERT_EQ(hats.size(), 8u);
  EXPECT_NEAR(hats[1], (one.beat_x[0] + one.beat_x[1]) / 2.0f, 0.01f);
  const auto& first = view.measures[0];
  ASSERT_TRUE(first.swing_mark);
  // Over the staff and clear of every stem.
  for (const auto& g : first.swing_mark->glyphs) EXPECT_LT(g.y, first.staff_top) << static_cast<std::uint32_t>(g.code);
  for (const auto& st : first.stems) EXPECT_GT(std::fmin(st.base_y, st.end_y), first.swing_mark->glyphs[0].y);
}

TEST(SheetLayout, PrintsThePickupUnnumberedAndEndsWithTheLastHit) {
  // Two beats of fill before bar 1 at 3000 ms, four bars, then twenty bars of the audio's tail.
  DrumScore s = groove(4, false, 3000);
  for (std::uint64_t t = 2000; t < 3000; t += 250) s.events.push_back(hit(t));
  s.bar_one_ms = 3000;
  s.duration_ms = 3000 + 24 * 2000;
  s.normalize();
  const auto layout = tolvane_engine::sheet_layout(s, 3);
  EXPECT_EQ(layout.measure_count, 5u);
  std::vector<std::uint64_t> numbers;
  for (const auto& system : layout.systems) {
    for (const auto& m : system.measures) numbers.push_back(m.number);
  }
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
  const auto& first = layout.systems[0].measures;
  EXPECT_LT(first[0].x_end - first[0].x_start, first[1].x_end - first[1].x_start);
  EXPECT_EQ(engrave_core::paginate_sheet(s, layout).page_count, 1u);
  // The pickup's two beats of eighths: four notes, no rest.
  const auto pickup = layout.speller({first[0].index, 100.0f, 160.0f});
  EXPECT_EQ(pickup.notes.size(), 4u);
  EXPECT_TRUE(pickup.rests.empty());
}

TEST(SheetLayout, DrawsTupletsAsTheScoreViewDoes) {
  // A triplet of snares on beat one, beamed: its number over the beam, no bracket.
  DrumScore s;
  for (std::uint64_t t : {0u, 167u, 333u, 1000u}) s.events.push_back(hit(t));
  s.normalize();
  const auto layout = tolvane_engine::sheet_layout(s, 3);
  const auto m = layout.speller({0, 100.0f, 300.0f});
  ASSERT_EQ(m.tuplets.size(), 1u);
  EXPECT_EQ(m.tuplets[0].number, 3);
  EXPECT_FALSE(m.tuplets[0].bracket);
  // Above the beam: heights grow upward on the sheet.
  for (const auto& b : m.beams) EXPECT_GT(m.tuplets[0].y, b.y1);
}

TEST(SheetLayout, AScoreTooLongForTheSheetIsRefusedBeforeItIsLaidOut) {
  DrumScore s;
  s.events = {hit(100), hit(3'600'000ull * 5000)};  // a stray hit five thousand hours in
  const auto layout = tolvane_engine::sheet_layout(s, 3);
  EXPECT_EQ(layout.measure_count, 9'000'001u);
  EXPECT_TRUE(layout.systems.empty());
  const auto pdf = engrave_core::render_score_pdf(s, layout);
  ASSERT_FALSE(pdf);
  EXPECT_EQ(engrave_core::message(pdf.error()),
            "the score spans 9000001 measures; a drum sheet holds at most 10000 measures");
}
