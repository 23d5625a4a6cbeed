/*
 * Checks which drawing operations a measure's notes, signs, flags, beams and rests turn into, and
 * where the time signature is centred. The painter wraps its glyphs in marked-content sequences,
 * BMC with a tag up to EMC, so most tests count tags and leave the shapes alone. Where geometry
 * matters, a sequence is cut out by its tag and its operands are read by position.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engrave_core/glyphs.hpp"

using namespace engrave_core;
using score_core::DrumScore;

namespace {

std::map<std::string, int> tag_counts(const ContentOps& ops) {
  std::map<std::string, int> out;
  for (const auto& o : ops) {
    if (o.op == "BMC") ++out[std::get<pdf::Name>(o.operands[0]).value];
  }
  return out;
}

ContentOps paint(const SheetMeasure& m) {
  ContentOps ops;
  paint_measure_notes(ops, m, 686.0f);
  return ops;
}

// The operations of the n-th sequence with this tag.
std::vector<ContentOp> sequence(const ContentOps& ops, const std::string& tag, std::size_t n = 0) {
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // The post-decrement skips n matches: with n = 1 the first match lowers it to 0 and moves on,
    // the second one is taken. The copy leaves out BMC and stops at the first EMC, so a nested
    // sequence would cut it short. No match gives an empty result, which callers must check before
    // indexing.
    if (ops[i].op != "BMC" || std::get<pdf::Name>(ops[i].operands[0]).value != tag) continue;
    if (n-- > 0) continue;
    std::vector<ContentOp> out;
    for (std::size_t k = i + 1; k < ops.size() && ops[k].op != "EMC"; ++k) out.push_back(ops[k]);
    return out;
  }
  return {};
}

// std::get throws when the operand is not stored as a float, so an integer or name in that place
// fails the test.
float operand(const ContentOp& op, std::size_t i) { return std::get<float>(op.operands[i]); }

}  // namespace

TEST(GlyphPainting, HeadsAndSignsByKind) {
  using T = std::map<std::string, int>;
  // The default y of 20 expects no ledger line; the crash case passes 40 to get one.
  const auto note = [](std::uint8_t head, bool filled = true, float y = 20.0f) {
    SheetNote n;
    n.x = 200.0f;
    n.y = y;
    n.head = head;
    n.filled = filled;
    return n;
  };
  const auto measure = [](SheetNote n) {
    SheetMeasure m;
    m.notes.push_back(n);
    return m;
  };
  SheetNote ghost = note(0);
  ghost.ghost = true;
  SheetNote rim = note(0);
  rim.rimshot = true;
  SheetNote stick = note(1);
  stick.side_stick = true;
  SheetMeasure signs;
  signs.signs = {{0, 200, 70}, {2, 200, 62}, {6, 200, 54}};
  struct Case {
    const char* name;
    SheetMeasure measure;
    T expected;
  };
  const Case cases[] = {
      {"oval", measure(note(0)), {{"NoteheadNormal", 1}}},
      {"half note", measure(note(0, false)), {{"NoteheadHollow", 1}}},
      {"cymbal", measure(note(1)), {{"NoteheadX", 1}}},
      {"ride bell", measure(note(2)), {{"NoteheadDiamond", 1}}},
      {"ghost", measure(ghost), {{"NoteheadNormal", 1}, {"GhostParentheses", 1}}},
      {"rimshot", measure(rim), {{"NoteheadNormal", 1}, {"Rimshot", 1}}},
      {"side stick", measure(stick), {{"NoteheadX", 1}, {"SideStick", 1}}},
      {"crash on its ledger line", measure(note(1, true, 40.0f)), {{"NoteheadX", 1}, {"LedgerLine", 1}}},
      {"signs", signs, {{"Accent", 1}, {"OpenHatMarker", 1}, {"Choke", 1}}},
  };
  // Whole maps are compared, so an unexpected extra tag fails a case just as a missing one does.
  for (const Case& c : cases) EXPECT_EQ(tag_counts(paint(c.measure)), c.expected) << c.name;
}

TEST(GlyphPainting, FlagsLeaveTheStemToTheRightAndBendTowardTheHeads) {
  struct Case {
    const char* name;
    SheetFlag flag;
    float toward_heads;  // +1: heads above the stem end (a stem down)
  };
  // The third value is the number of flags, and two are expected as two separate sequences.
  const Case cases[] = {
      {"stem up", {204.0f, 50.0f, 2, false}, -1.0f},
      {"stem down", {196.0f, -22.0f, 2, true}, 1.0f},
  };
  for (const Case& c : cases) {
    SheetMeasure m;
    m.flags.push_back(c.flag);
    const auto ops = paint(m);
    EXPECT_EQ(tag_counts(ops)["Flag"], 2) << c.name;
    for (std::size_t i = 0; i < 2; ++i) {
      const auto path = sequence(ops, "Flag", i);
      ASSERT_GE(path.size(), 5u) << c.name;  // q G w m c
      // The second flag starts 5 points nearer the heads: 686 + 50 - 5 = 731 for the stem up, 686
      // - 22 + 5 = 669 for the stem down.
      const float start_y = 686.0f + c.flag.y + c.toward_heads * 5.0f * static_cast<float>(i);
      EXPECT_FLOAT_EQ(operand(path[3], 0), c.flag.x) << c.name;
      EXPECT_FLOAT_EQ(operand(path[3], 1), start_y) << c.name;
      EXPECT_GT(operand(path[4], 0), c.flag.x) << c.name << ": the curve bulges right";
      // Operands 4 and 5 of `c` are the curve's end point, after two control points. The second
      // stem-up flag therefore ends at 731 - 11 = 720.
      EXPECT_GT(operand(path[4], 4), c.flag.x) << c.name << ": and ends right of the stem";
      EXPECT_FLOAT_EQ(operand(path[4], 5), start_y + c.toward_heads * 11.0f) << c.name;
    }
  }
}

TEST(GlyphPainting, BeamsByLevelAndRestsByValue) {
  SheetMeasure m;
  m.beams = {{100, 60, 160, 60, 1, false}, {100, 55, 130, 55, 2, false}};
  // The last field matters for the tag: sheet_test.cpp sets it to true on a rest of value 0 and
  // expects MeasureRest, not WholeRest.
  m.rests = {{120, 16, 2, false}, {300, 16, 1, false}, {400, 16, 0, false}};
  const auto tags = tag_counts(paint(m));
  // A beam carries the general tag as well as the one for its level, so two beams give two Beam
  // tags and one of each level.
  EXPECT_EQ(tags.at("Beam"), 2);
  EXPECT_EQ(tags.at("BeamEighth"), 1);
  EXPECT_EQ(tags.at("BeamSixteenth"), 1);
  EXPECT_EQ(tags.at("BeatRest"), 1);
  EXPECT_EQ(tags.at("HalfRest"), 1);
  EXPECT_EQ(tags.at("WholeRest"), 1);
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
  // Text starts at its left edge, so half the estimated width is taken from the centre at 69: "12"
  // starts at 58.08 and "8", half as wide, at 63.54.
  EXPECT_FLOAT_EQ(xs[0], 69.0f - 21.84f / 2.0f);
  EXPECT_FLOAT_EQ(xs[1], 69.0f - 10.92f / 2.0f);
}
