#include "engrave_core/glyphs.hpp"

#include "music_outlines.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace engrave_core {

namespace {

constexpr float kStemWidth = 0.9f;
constexpr float kBeamThickness = 2.8f;
constexpr float kTupletNumberSize = 11.0f;

void op(ContentOps& ops, std::string name, std::vector<Operand> operands = {}) {
  ops.push_back(ContentOp{std::move(name), std::move(operands)});
}

void marked_text(ContentOps& ops, std::string_view tag, std::string_view text, float x, float y,
                 std::string_view font, float size) {
  begin_marked_content(ops, tag);
  push_text_run(ops, text, x, y, font, size);
  end_marked_content(ops);
}

// A black filled polygon inside q/Q.
void filled_polygon(ContentOps& ops, std::initializer_list<std::pair<float, float>> points) {
  op(ops, "q");
  op(ops, "rg", {0.0f, 0.0f, 0.0f});
  bool first = true;
  for (const auto& [x, y] : points) {
    op(ops, first ? "m" : "l", {x, y});
    first = false;
  }
  op(ops, "h");
  op(ops, "f");
  op(ops, "Q");
}

void stroked_path(ContentOps& ops, float width, std::initializer_list<std::pair<float, float>> points) {
  op(ops, "q");
  op(ops, "G", {0.0f});
  op(ops, "w", {width});
  bool first = true;
  for (const auto& [x, y] : points) {
    op(ops, first ? "m" : "l", {x, y});
    first = false;
  }
  op(ops, "S");
  op(ops, "Q");
}

// An augmentation dot beside a head or rest, in the space above when it sits on a line.
void paint_dots(ContentOps& ops, std::uint8_t dots, float x, float height, float staff_y) {
  const bool on_line = std::lround(height / 4.0f) % 2 == 0;
  const float y = staff_y + height + (on_line ? 4.0f : 0.0f);
  for (std::uint8_t i = 0; i < dots; ++i) {
    begin_marked_content(ops, "AugmentationDot");
    pdf::push_ellipse(ops, x + 7.6f + 4.0f * static_cast<float>(i), y, 1.2f, 1.2f, true, 0.0f);
    end_marked_content(ops);
  }
}

// Rests are drawn at their standard height (the middle line; the fourth for a whole rest) moved
// by where the measure puts them: the feet's rests hang lower.
void paint_rest(ContentOps& ops, const SheetRest& r, float staff_y) {
  const float x = r.x;
  const bool whole = r.whole_measure || r.value == 0;
  const float y = staff_y + r.y - (whole ? 24.0f : 16.0f);
  if (whole) {
    // A whole rest hangs from the fourth line.
    begin_marked_content(ops, r.whole_measure ? "MeasureRest" : "WholeRest");
    push_filled_rect(ops, x - 6.0f, y + 24.0f - 3.5f, 12.0f, 3.5f);
    end_marked_content(ops);
  } else if (r.value == 1) {
    // A half rest sits on the middle line.
    begin_marked_content(ops, "HalfRest");
    push_filled_rect(ops, x - 6.0f, y + 16.0f, 12.0f, 3.5f);
    end_marked_content(ops);
  } else if (r.value == 2) {
    const float mid = y + 16.0f;
    begin_marked_content(ops, "BeatRest");
    stroked_path(ops, 1.5f, {{x + 1.0f, mid + 9.0f}, {x - 3.0f, mid + 3.0f}, {x + 2.5f, mid - 1.0f}, {x - 2.0f, mid - 8.0f}});
    end_marked_content(ops);
  } else {
    // Eighth and shorter: a slanted stroke with one hook a value.
    begin_marked_content(ops, "ShortRest");
    const float top = y + 20.0f;
    stroked_path(ops, 1.2f, {{x + 3.0f, top}, {x - 1.5f, y + 8.0f}});
    for (std::uint8_t i = 0; i + 2 < r.value; ++i) {
      const float hy = top - 4.0f * static_cast<float>(i);
      pdf::push_ellipse(ops, x - 2.0f, hy, 1.6f, 1.6f, true, 0.0f);
    }
    end_marked_content(ops);
  }
  if (!r.whole_measure) paint_dots(ops, r.dots, x, r.y, staff_y);
}

void paint_note(ContentOps& ops, const SheetNote& n, float staff_y) {
  const float x = n.x;
  const float y = staff_y + n.y;
  // Ledger lines for heads above the fifth line's space or below the first's.
  for (float line = 40.0f; line <= n.y + 0.5f; line += 8.0f) {
    begin_marked_content(ops, "LedgerLine");
    pdf::push_gray_line(ops, x - 7.0f, staff_y + line, x + 7.0f, staff_y + line, 0.0f, 0.8f);
    end_marked_content(ops);
  }
  for (float line = -8.0f; line >= n.y - 0.5f; line -= 8.0f) {
    begin_marked_content(ops, "LedgerLine");
    pdf::push_gray_line(ops, x - 7.0f, staff_y + line, x + 7.0f, staff_y + line, 0.0f, 0.8f);
    end_marked_content(ops);
  }
  if (n.head == 1) {
    begin_marked_content(ops, "NoteheadX");
    pdf::push_gray_line(ops, x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f, 0.0f, 1.4f);
    pdf::push_gray_line(ops, x - 4.0f, y + 4.0f, x + 4.0f, y - 4.0f, 0.0f, 1.4f);
  } else if (n.head == 2) {
    begin_marked_content(ops, "NoteheadDiamond");
    filled_polygon(ops, {{x - 4.5f, y}, {x, y + 4.0f}, {x + 4.5f, y}, {x, y - 4.0f}});
  } else if (n.filled) {
    begin_marked_content(ops, "NoteheadNormal");
    pdf::push_ellipse(ops, x, y, 4.7f, 3.25f, true, 0.0f);
  } else {
    begin_marked_content(ops, "NoteheadHollow");
    pdf::push_ellipse(ops, x, y, 4.4f, 3.0f, false, 1.2f);
  }
  end_marked_content(ops);
  if (n.ghost) {
    begin_marked_content(ops, "GhostParentheses");
    push_text_run(ops, "(", x - 8.2f, y - 3.2f, "F1", 9.0f);
    push_text_run(ops, ")", x + 5.2f, y - 3.2f, "F1", 9.0f);
    end_marked_content(ops);
  }
  if (n.rimshot) {
    begin_marked_content(ops, "Rimshot");
    pdf::push_gray_line(ops, x - 5.4f, y - 3.7f, x + 5.4f, y + 3.7f, 0.0f, 1.2f);
    end_marked_content(ops);
  }
  if (n.side_stick) {
    begin_marked_content(ops, "SideStick");
    pdf::push_ellipse(ops, x, y, 5.0f, 5.0f, false, 0.9f);
    end_marked_content(ops);
  }
  paint_dots(ops, n.dots, x, n.y, staff_y);
}

void paint_stem(ContentOps& ops, const SheetStem& s, float staff_y) {
  begin_marked_content(ops, s.down ? "StemDown" : "StemUp");
  pdf::push_gray_line(ops, s.x, staff_y + s.base_y, s.x, staff_y + s.end_y, 0.0f, kStemWidth);
  end_marked_content(ops);
}

// Flags leave the stem's free end to the right and bend back toward the heads, on a stem up as
// on a stem down; further flags sit one after another along the stem.
void paint_flags(ContentOps& ops, const SheetFlag& f, float staff_y) {
  const float toward_heads = f.down ? 1.0f : -1.0f;
  for (std::uint8_t i = 0; i < f.count; ++i) {
    const float e = staff_y + f.y + toward_heads * 5.0f * static_cast<float>(i);
    begin_marked_content(ops, "Flag");
    op(ops, "q");
    op(ops, "G", {0.0f});
    op(ops, "w", {1.2f});
    op(ops, "m", {f.x, e});
    op(ops, "c", {f.x + 7.0f, e + toward_heads * 2.0f, f.x + 7.0f, e + toward_heads * 8.0f, f.x + 3.0f,
                  e + toward_heads * 11.0f});
    op(ops, "S");
    op(ops, "Q");
    end_marked_content(ops);
  }
}

void paint_beam(ContentOps& ops, const SheetBeam& b, float staff_y) {
  const float h = kBeamThickness / 2.0f;
  const float y1 = staff_y + b.y1;
  const float y2 = staff_y + b.y2;
  begin_marked_content(ops, "Beam");
  begin_marked_content(ops, b.level >= 2 ? "BeamSixteenth" : "BeamEighth");
  filled_polygon(ops, {{b.x1, y1 - h}, {b.x2, y2 - h}, {b.x2, y2 + h}, {b.x1, y1 + h}});
  end_marked_content(ops);
  end_marked_content(ops);
}

void paint_sign(ContentOps& ops, const SheetSign& s, float staff_y) {
  const float x = s.x;
  const float y = staff_y + s.y;
  switch (s.kind) {
    case 0:
      begin_marked_content(ops, "Accent");
      pdf::push_gray_line(ops, x - 4.5f, y + 2.0f, x + 4.5f, y, 0.0f, 1.0f);
      pdf::push_gray_line(ops, x + 4.5f, y, x - 4.5f, y - 2.0f, 0.0f, 1.0f);
      end_marked_content(ops);
      break;
    case 2:
      begin_marked_content(ops, "OpenHatMarker");
      pdf::push_ellipse(ops, x, y, 2.4f, 2.4f, false, 0.9f);
      end_marked_content(ops);
      break;
    case 6:
      begin_marked_content(ops, "Choke");
      pdf::push_gray_line(ops, x - 2.4f, y, x + 2.4f, y, 0.0f, 1.0f);
      pdf::push_gray_line(ops, x, y - 2.4f, x, y + 2.4f, 0.0f, 1.0f);
      end_marked_content(ops);
      break;
    default:
      break;
  }
}

// The number in bold, centred on the bracket's line, which breaks around it; the hooks turn
// toward the notes.
void paint_tuplet(ContentOps& ops, const SheetTuplet& t, float staff_y) {
  const float y = staff_y + t.y;
  const float mid = (t.x1 + t.x2) / 2.0f;
  const std::string number = std::to_string(t.number);
  const float w = estimate_text_width(number, kTupletNumberSize);
  begin_marked_content(ops, "Tuplet");
  if (t.bracket) {
    const float hook = t.below ? 3.0f : -3.0f;
    stroked_path(ops, 0.7f, {{t.x1, y + hook}, {t.x1, y}, {mid - w / 2.0f - 1.5f, y}});
    stroked_path(ops, 0.7f, {{mid + w / 2.0f + 1.5f, y}, {t.x2, y}, {t.x2, y + hook}});
  }
  push_text_run(ops, number, mid - w / 2.0f, y - 0.36f * kTupletNumberSize, "F2", kTupletNumberSize);
  end_marked_content(ops);
}

// The glyph's outline filled in black; a code without one draws nothing.
void paint_glyph(ContentOps& ops, const SheetGlyph& g, float staff_y) {
  const auto outline = music_outline(g.code);
  if (outline.empty()) return;
  const float k = g.em / 1000.0f;
  const auto x = [&](std::int16_t v) { return g.x + k * static_cast<float>(v); };
  const auto y = [&](std::int16_t v) { return staff_y + g.y + k * static_cast<float>(v); };
  begin_marked_content(ops, "MusicGlyph");
  op(ops, "q");
  op(ops, "rg", {0.0f, 0.0f, 0.0f});
  bool open = false;
  for (const OutlineStep& s : outline) {
    switch (s.kind) {
      case OutlineStep::Move:
        if (open) op(ops, "h");
        op(ops, "m", {x(s.p[0]), y(s.p[1])});
        open = true;
        break;
      case OutlineStep::Line: op(ops, "l", {x(s.p[0]), y(s.p[1])}); break;
      case OutlineStep::Curve:
        op(ops, "c", {x(s.p[0]), y(s.p[1]), x(s.p[2]), y(s.p[3]), x(s.p[4]), y(s.p[5])});
        break;
    }
  }
  if (open) op(ops, "h");
  op(ops, "f");
  op(ops, "Q");
  end_marked_content(ops);
}

}  // namespace

void paint_measure_notes(ContentOps& ops, const SheetMeasure& m, float staff_bottom_y) {
  for (const auto& r : m.rests) paint_rest(ops, r, staff_bottom_y);
  for (const auto& s : m.stems) paint_stem(ops, s, staff_bottom_y);
  for (const auto& b : m.beams) paint_beam(ops, b, staff_bottom_y);
  for (const auto& f : m.flags) paint_flags(ops, f, staff_bottom_y);
  for (const auto& n : m.notes) paint_note(ops, n, staff_bottom_y);
  for (const auto& s : m.signs) paint_sign(ops, s, staff_bottom_y);
  for (const auto& t : m.tuplets) paint_tuplet(ops, t, staff_bottom_y);
  if (!m.glyphs.empty()) {
    begin_marked_content(ops, "SwingMark");
    for (const auto& g : m.glyphs) paint_glyph(ops, g, staff_bottom_y);
    for (const auto& k : m.strokes) {
      pdf::push_gray_line(ops, k.x1, staff_bottom_y + k.y1, k.x2, staff_bottom_y + k.y2, 0.0f, k.width);
    }
    end_marked_content(ops);
  }
}

// As on the score view: 2.1 staff spaces over the top line, clear of a crash on its ledger line;
// centred over the opening bar line, where the first notes of a tight measure leave it room, in a
// size read at the systems' scale.
void paint_measure_number(ContentOps& ops, std::uint64_t number, float x0, float staff_bottom_y) {
  const std::string text = std::to_string(number);
  constexpr float kSize = 12.0f;
  marked_text(ops, "MeasureNumber", text, x0 - estimate_text_width(text, kSize) / 2.0f, staff_bottom_y + 48.8f, "F1", kSize);
}

// Each figure fills two spaces of the staff: the numerator the upper half, the denominator the lower.
void paint_time_signature(ContentOps& ops, const score_core::DrumScore& score, float staff_bottom_y) {
  const std::string num = std::to_string(score.time_signature.numerator);
  const std::string den = std::to_string(score.time_signature.denominator);
  constexpr float kSize = 21.0f;
  begin_marked_content(ops, "TimeSignature");
  push_text_run(ops, num, 69.0f - estimate_text_width(num, kSize) / 2.0f, staff_bottom_y + 16.6f, "F2", kSize);
  push_text_run(ops, den, 69.0f - estimate_text_width(den, kSize) / 2.0f, staff_bottom_y + 0.6f, "F2", kSize);
  end_marked_content(ops);
}

void paint_percussion_clef(ContentOps& ops, float staff_bottom_y) {
  begin_marked_content(ops, "PercussionClef");
  pdf::push_gray_line(ops, 56.0f, staff_bottom_y + 6.4f, 56.0f, staff_bottom_y + 25.6f, 0.0f, 2.8f);
  pdf::push_gray_line(ops, 62.0f, staff_bottom_y + 6.4f, 62.0f, staff_bottom_y + 25.6f, 0.0f, 1.8f);
  end_marked_content(ops);
}

}  // namespace engrave_core
