#include "engrave_core/glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engrave_core/sheet.hpp"

namespace engrave_core {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

namespace {

void op(ContentOps& ops, std::string name, std::vector<Operand> operands = {}) {
  ops.push_back(ContentOp{std::move(name), std::move(operands)});
}

bool has_cross_head(const score_core::DrumScoreEvent& e) {
  switch (e.piece) {
    case DrumKitPiece::ClosedHat:
    case DrumKitPiece::OpenHat:
    case DrumKitPiece::PedalHat:
    case DrumKitPiece::Ride:
    case DrumKitPiece::Crash:
      return true;
    default:
      break;
  }
  return e.articulation == DrumArticulation::Rimshot || e.articulation == DrumArticulation::SideStick ||
         e.articulation == DrumArticulation::Choke;
}

void marked_text(ContentOps& ops, std::string_view tag, std::string_view text, float x, float y,
                 std::string_view font, float size) {
  begin_marked_content(ops, tag);
  push_text_run(ops, text, x, y, font, size);
  end_marked_content(ops);
}

void paint_beat_rest(ContentOps& ops, float v, float mid) {
  begin_marked_content(ops, "BeatRest");
  op(ops, "q");
  op(ops, "G", {0.0f});
  op(ops, "w", {1.5f});
  op(ops, "m", {v + 1.0f, mid + 9.0f});
  op(ops, "l", {v - 3.0f, mid + 3.0f});
  op(ops, "l", {v + 2.5f, mid - 1.0f});
  op(ops, "l", {v - 2.0f, mid - 8.0f});
  op(ops, "S");
  op(ops, "Q");
  end_marked_content(ops);
}

}  // namespace

void paint_measure_notes(ContentOps& ops, const score_core::DrumScore& score, const SheetPagination& pagination,
                         std::uint64_t measure_index, float x0, float x1, float staff_bottom_y) {
  const float y = staff_bottom_y;
  const float mid = y + 16.0f;
  const double d = pagination.measure_duration_ms;
  const double start = static_cast<double>(measure_index) * d;
  const auto window = pdf::collect_events_in_window(score.events, start, start + d);
  if (window.empty()) {
    begin_marked_content(ops, "MeasureRest");
    push_filled_rect(ops, (x0 + x1) / 2.0f - 7.0f, mid - 3.0f, 14.0f, 3.5f);
    end_marked_content(ops);
    return;
  }
  const std::uint64_t n = score.time_signature.numerator == 0 ? 1 : score.time_signature.numerator;
  const double beat = d / static_cast<double>(n);
  for (std::uint64_t j = 0; j < n; ++j) {
    const double lo = start + static_cast<double>(j) * beat;
    const double hi = start + static_cast<double>(j + 1) * beat;
    bool occupied = false;
    for (const auto* e : window) {
      const double t = static_cast<double>(e->timestamp_ms);
      if (lo <= t && t < hi) {
        occupied = true;
        break;
      }
    }
    if (!occupied) {
      const float v = x0 + static_cast<float>((static_cast<double>(j) + 0.5) / static_cast<double>(n)) * (x1 - x0);
      paint_beat_rest(ops, v, mid);
    }
  }
  auto placements = collect_notehead_positions(window, start, d, x0 + 8.0f, std::max(x1 - x0 - 16.0f, 8.0f), y);
  const double beat_ms = score.beat_ms();
  const auto spans = compute_beams(placements, start, beat_ms);
  for (const auto& p : placements) paint_score_glyphs(ops, p, beat_ms);
  for (const auto& s : spans) paint_beam_span(ops, s);
}

void paint_score_glyphs(ContentOps& ops, const NoteheadPlacement& p, double beat_ms) {
  const auto& e = *p.event;
  const float x = p.x;
  const float y = p.y;
  const float s = p.stem_end;
  if (has_cross_head(e)) {
    begin_marked_content(ops, "NoteheadX");
    pdf::push_gray_line(ops, x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f, 0.0f, 1.4f);
    pdf::push_gray_line(ops, x - 4.0f, y + 4.0f, x + 4.0f, y - 4.0f, 0.0f, 1.4f);
  } else {
    begin_marked_content(ops, "NoteheadNormal");
    pdf::push_ellipse(ops, x, y, 4.7f, 3.25f, true, 0.0f);
  }
  end_marked_content(ops);
  if (e.articulation == DrumArticulation::Ghost) {
    begin_marked_content(ops, "GhostParentheses");
    push_text_run(ops, "(", x - 8.2f, y - 3.2f, "F1", 9.0f);
    push_text_run(ops, ")", x + 5.2f, y - 3.2f, "F1", 9.0f);
    end_marked_content(ops);
  }
  if (e.articulation == DrumArticulation::Accent) {
    const float a = y + 12.0f;
    begin_marked_content(ops, "Accent");
    pdf::push_gray_line(ops, x - 4.5f, a + 2.0f, x + 4.5f, a, 0.0f, 1.0f);
    pdf::push_gray_line(ops, x + 4.5f, a, x - 4.5f, a - 2.0f, 0.0f, 1.0f);
    end_marked_content(ops);
  }
  if (e.piece == DrumKitPiece::OpenHat) {
    begin_marked_content(ops, "OpenHatMarker");
    pdf::push_ellipse(ops, x, y + 12.0f, 3.0f, 3.0f, false, 0.9f);
    end_marked_content(ops);
  }
  if (e.articulation == DrumArticulation::Choke) marked_text(ops, "Choke", "+", x - 3.0f, y + 9.0f, "F2", 8.0f);
  if (e.articulation == DrumArticulation::Bell) marked_text(ops, "Bell", "b", x - 2.0f, y + 9.0f, "F2", 6.5f);
  const float sx = p.stem_down ? x - 4.2f : x + 4.2f;
  begin_marked_content(ops, p.stem_down ? "StemDown" : "StemUp");
  pdf::push_gray_line(ops, sx, y, sx, s, 0.0f, 0.9f);
  end_marked_content(ops);
  if (p.beamed) return;
  const double r = static_cast<double>(e.duration_ms) / std::fmax(beat_ms, 1.0);
  const int flags = r <= 0.4 ? 2 : (r <= 0.8 ? 1 : 0);
  for (int i = 0; i < flags; ++i) {
    const float sign = p.stem_down ? -1.0f : 1.0f;
    const float ey = s + sign * -5.0f * static_cast<float>(i);
    begin_marked_content(ops, "Flag");
    op(ops, "q");
    op(ops, "G", {0.0f});
    op(ops, "w", {1.2f});
    op(ops, "m", {sx, ey});
    op(ops, "c", {sx + sign * 7.0f, ey - sign * 2.0f, sx + sign * 7.0f, ey - sign * 8.0f, sx + sign * 3.0f,
                  ey - sign * 11.0f});
    op(ops, "S");
    op(ops, "Q");
    end_marked_content(ops);
  }
}

void paint_beam_span(ContentOps& ops, const BeamSpan& span) {
  begin_marked_content(ops, "Beam");
  begin_marked_content(ops, span.count >= 2 ? "BeamSixteenth" : "BeamEighth");
  for (int i = 0; i < span.count; ++i) {
    push_filled_rect(ops, span.x1, span.y - 5.0f * static_cast<float>(i), span.x2 - span.x1, 2.8f);
  }
  end_marked_content(ops);
  end_marked_content(ops);
}

void paint_measure_number(ContentOps& ops, std::uint64_t number, float x0, float staff_bottom_y) {
  marked_text(ops, "MeasureNumber", std::to_string(number), x0 + 3.0f, staff_bottom_y + 43.0f, "F1", 7.5f);
}

void paint_time_signature(ContentOps& ops, const score_core::DrumScore& score, float staff_bottom_y) {
  const std::string num = std::to_string(score.time_signature.numerator);
  const std::string den = std::to_string(score.time_signature.denominator);
  begin_marked_content(ops, "TimeSignature");
  push_text_run(ops, num, 69.0f - estimate_text_width(num, 12.0f) / 2.0f, staff_bottom_y + 19.2f, "F2", 12.0f);
  push_text_run(ops, den, 69.0f - estimate_text_width(den, 12.0f) / 2.0f, staff_bottom_y + 5.2f, "F2", 12.0f);
  end_marked_content(ops);
}

void paint_percussion_clef(ContentOps& ops, float staff_bottom_y) {
  begin_marked_content(ops, "PercussionClef");
  pdf::push_gray_line(ops, 56.0f, staff_bottom_y + 6.4f, 56.0f, staff_bottom_y + 25.6f, 0.0f, 2.8f);
  pdf::push_gray_line(ops, 62.0f, staff_bottom_y + 6.4f, 62.0f, staff_bottom_y + 25.6f, 0.0f, 1.8f);
  end_marked_content(ops);
}

}  // namespace engrave_core
