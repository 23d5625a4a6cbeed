/*
 * Paints one score page from a finished layout. Positions in the layout are relative to the page,
 * and each painter adds the page's origin before drawing, with the staff space as the unit for
 * most sizes. paint_score_view leads: paper, header, then the systems near the visible area,
 * measure by measure, and last the overlays for insertion, dragging, playback and the marquee. The
 * painters read the layout, palette and view state through PagePaint and change none of them, so
 * what is seen depends on the order of the calls: later strokes cover earlier ones.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_app_ui/labels.hpp"
#include "tolvane_views/piece_color.hpp"
#include "tolvane_views/score/score_metrics.hpp"
#include "tolvane_views/score/score_view.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/views_state.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace tolvane_views::score {
namespace {

using namespace wenlo_kit;
using tolvane_engine::MeasureLayout;

Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color32::from_rgb(r, g, b); }

constexpr char32_t kClef = 0xE069;
constexpr char32_t kTimeSigZero = 0xE080;
constexpr char32_t kHalfNotehead = 0xE0A3;
constexpr char32_t kDiamondNotehead = 0xE0DB;
constexpr char32_t kWholeRest = 0xE4E3;
constexpr char32_t kFirstFlag = 0xE240;
constexpr char32_t kTempoNote = 0xE1D5;

// Borrows the PagePaint, so it must not outlive the paint call it was made for. at() turns page
// coordinates into screen coordinates; a position that skips it lands wrong as soon as the page is
// scrolled.
struct Page {
  const PagePaint& in;
  float b;  // staff space
  Vec2 at(float x, float y) const { return {in.origin.x + x, in.origin.y + y}; }
};

// Only the round head has a hollow and a filled form, on neighbouring code points: 0xE0A3 hollow,
// 0xE0A4 filled. The cross and diamond heads ignore n.filled.
char32_t notehead_of(const LayoutNote& n) {
  if (n.head == 1) return kXNotehead;
  if (n.head == 2) return kDiamondNotehead;
  return kHalfNotehead + (n.filled ? 1 : 0);
}

bool selected(const tolvane_app_core::UiState& state, const std::string& id) { return state.selection.count(id) != 0; }

// Signs on the notehead itself; accents, open and choke signs stand beyond the stem (paint_sign).
void paint_marks(Painter& p, const Page& g, const LayoutNote& n, Vec2 c, Color32 color) {
  const float b = g.b;
  for (std::uint8_t kind : n.marks) {
    switch (kind) {
      case 1:
        // One shallow bracket on each side of the head, mirrored by s. With b = 10 the right one
        // starts 7.2 right and 4.4 above the centre, bulges out to 8.8 and comes back to 7.2 at
        // 4.4 below.
        for (float s : {-1.0f, 1.0f}) {
          p.path({{c.x + 0.72f * s * b, c.y - 0.44f * b}, {c.x + 0.88f * s * b, c.y - 0.16f * b},
                  {c.x + 0.88f * s * b, c.y + 0.16f * b}, {c.x + 0.72f * s * b, c.y + 0.44f * b}},
                 false, Color32{}, Stroke{1.15f, color});
        }
        break;
      case 3:
        p.line_segment({c.x - 0.68f * b, c.y + 0.4624f * b}, {c.x + 0.68f * b, c.y - 0.4624f * b}, Stroke{1.4f, color});
        break;
      case 4:
        p.circle_stroke(c, 0.62f * b, Stroke{1.2f, color});
        break;
      // Other kinds leave the head as it is; 0, 2 and 6 get their shapes in paint_sign.
      default:
        break;
    }
  }
}

// Augmentation dots right of a head or rest, in the space above when it sits on a line.
void paint_dots(Painter& p, const Page& g, Vec2 c, bool on_line, std::uint8_t dots, Color32 color) {
  const float b = g.b;
  for (std::uint8_t i = 0; i < dots; ++i) {
    // With b = 10 the first dot stands 9.5 right of the centre and the second 14.5. On a line both
    // move up by 5, into the space, where the staff line does not run through them.
    p.circle_filled({c.x + (0.95f + 0.5f * static_cast<float>(i)) * b, on_line ? c.y - 0.5f * b : c.y}, 0.2f * b, color);
  }
}

// The number, and the bracket broken around it with its hooks toward the notes.
void paint_tuplet(Painter& p, const Page& g, const tolvane_engine::LayoutTuplet& t, Color32 color) {
  const float b = g.b;
  const Vec2 mid = g.at((t.x1 + t.x2) / 2.0f, t.y);
  // The number is drawn even without a bracket, and before it, because the rectangle it returns
  // sets the gap: each half of the bracket stops a quarter staff space short of the digits,
  // however many there are.
  const Rect r = p.text(mid, Align2{Align::Center, Align::Center}, std::to_string(t.number),
                        FontId{1.3f * b, FontFamily::Emphasis}, color);
  if (!t.bracket) return;
  // Screen y grows downward, so a bracket below the notes needs a negative hook to point up at
  // them, and one above needs a positive hook.
  const float hook = (t.below ? -0.55f : 0.55f) * b;
  const Stroke stroke{1.0f, color};
  const Vec2 a = g.at(t.x1, t.y);
  const Vec2 e = g.at(t.x2, t.y);
  p.line_segment({a.x, a.y + hook}, a, stroke);
  p.line_segment(a, {r.left() - 0.25f * b, a.y}, stroke);
  p.line_segment({r.right() + 0.25f * b, e.y}, e, stroke);
  p.line_segment(e, {e.x, e.y + hook}, stroke);
}

// The swing mark's notes and digit in the music font (its em is four times the size it is
// given), its equals sign and bracket as strokes.
void paint_swing_mark(Painter& p, const Page& g, const tolvane_engine::LayoutSwingMark& mark, Color32 color) {
  for (const auto& glyph : mark.glyphs) {
    const Vec2 o = g.at(glyph.x, glyph.y);
    paint_music_glyph(p, glyph_text(glyph.code), o.x, o.y, glyph.em / 4.0f, kGlyphLeft, color);
  }
  // Thin strokes are raised to a width of 1, so the mark's lines stay visible when the staff is
  // small.
  for (const auto& k : mark.strokes) p.line_segment(g.at(k.x1, k.y1), g.at(k.x2, k.y2), Stroke{std::fmax(k.width, 1.0f), color});
}

// An accent, open or choke sign of a chord, centred on its place beyond the stem end.
void paint_sign(Painter& p, const Page& g, const tolvane_engine::LayoutMark& mark, Color32 color) {
  const float b = g.b;
  const Vec2 o = g.at(mark.x, mark.y);
  switch (mark.kind) {
    // Two strokes that meet at the right, forming a wedge that opens to the left.
    case 0:
      p.line_segment({o.x - 0.42f * b, o.y - 0.22f * b}, {o.x + 0.42f * b, o.y}, Stroke{1.35f, color});
      p.line_segment({o.x - 0.42f * b, o.y + 0.22f * b}, {o.x + 0.42f * b, o.y}, Stroke{1.35f, color});
      break;
    case 2:
      p.circle_stroke(o, 0.28f * b, Stroke{1.25f, color});
      break;
    case 6:
      p.line_segment({o.x - 0.28f * b, o.y}, {o.x + 0.28f * b, o.y}, Stroke{1.3f, color});
      p.line_segment({o.x, o.y - 0.28f * b}, {o.x, o.y + 0.28f * b}, Stroke{1.3f, color});
      break;
    default:
      break;
  }
}

// Draws from back to front: ledger line, selection halo, head, then marks and dots. The colour is
// settled before the head is drawn, since head, marks and dots share it.
void paint_note(Painter& p, const Page& g, const MeasureLayout& m, const LayoutNote& n, const ViewsState& views) {
  const PagePaint& in = g.in;
  const ScorePalette& pal = in.palette;
  const float b = g.b;
  const Vec2 c = g.at(n.x, n.y);
  // Even positions lie on lines, 0 to 8 being the staff's five, so 10 and -2 are the first ledger
  // lines outside it. The line is drawn at that position and not at the note's own: a note at 11
  // sits just above its line at 10.
  if (n.staff_position >= 10 || n.staff_position <= -2) {
    const float ly = g.at(0.0f, staff_position_y(m, n.staff_position >= 10 ? 10 : -2, b)).y;
    p.line_segment({c.x - 0.95f * b, ly}, {c.x + 0.95f * b, ly}, Stroke{1.1f, pal.staff_line});
  }
  Color32 color;
  // Selection comes before the ghost colour, and that before the tint of the piece, so a selected
  // ghost note shows the accent and not the muted ink.
  if (selected(in.state, n.id)) {
    color = pal.accent;
    p.circle_filled(c, 0.92f * b, pal.accent.linear_multiply(0.24f));
    p.circle_stroke(c, 0.92f * b, Stroke{1.6f, pal.accent});
  } else if (n.articulation == score_core::DrumArticulation::Ghost) {
    color = pal.ink_muted;
  } else {
    color = color::mix(pal.ink, piece_color(n.piece, pal.dark), pal.dark ? 0.22f : 0.14f);
  }
  // Once a drag has really moved, the notes being dragged fade where they were, while
  // paint_drag_preview shows where they would land. Fading comes after the colour choice, so it
  // also dims the accent of a selected note.
  if (views.score_drag && views.score_drag->moved && views.score_drag->ids.count(n.id) != 0) {
    color = color.linear_multiply(0.32f);
  }
  paint_music_glyph(p, glyph_text(notehead_of(n)), c.x, c.y, b, kGlyphCentre, color);
  paint_marks(p, g, n, c, color);
  paint_dots(p, g, c, n.staff_position % 2 == 0, n.dots, color);
}

// The order of the steps is the stacking order: highlight and grid lines at the back, then staff,
// clef and rests, then stems and beams, and the noteheads over the stem ends. Moving the highlight
// later would tint the notation.
void paint_measure(Painter& p, const Page& g, const MeasureLayout& m, bool lit, const ViewsState& views) {
  const PagePaint& in = g.in;
  const ScorePalette& pal = in.palette;
  const ScoreLayout& layout = in.layout;
  const float b = g.b;
  if (lit) {
    p.rect_filled(Rect{g.at(m.x_start, m.top + 8.0f), g.at(m.x_end, m.bottom - 6.0f)}, CornerRadius::same(4),
                  pal.playing_measure);
  }
  // Bars count from bar 1; the pickup before it has no number.
  if (m.number != 0) {
    p.text(g.at(m.x_start + 4.0f, m.staff_top - 2.1f * b), Align2{Align::Min, Align::Max}, std::to_string(m.number),
           FontId::monospace(9.5f), lit ? pal.accent : pal.ink_muted);
  }

  // A pickup holds only its last beats.
  const double part = (m.end_ms - m.start_ms) / std::max(layout.measure_duration_ms, 1.0);
  // In 4/4 with a full measure of 2000 ms, a pickup of 500 ms has part 0.25 and gets 4 * 0.25 = 1
  // beat; a full measure gets 4. The clamp stops a longer measure from exceeding the numerator,
  // and the outer max keeps at least one beat, so the division in the loop never meets zero.
  const auto beats = std::max<std::uint32_t>(
      static_cast<std::uint32_t>(std::lround(std::max<std::uint32_t>(layout.numerator, 1) * std::clamp(part, 0.0, 1.0))), 1);
  for (std::uint32_t i = 0; i < beats; ++i) {
    // Beats are spaced evenly in time, not across the width: 0 to 2000 ms with 4 beats gives 0,
    // 500, 1000 and 1500. measure_x_at then finds each x, which keeps the beat lines in step with
    // the measure's own mapping of time. The end gets no beat line.
    const double t = m.start_ms + (m.end_ms - m.start_ms) * static_cast<double>(i) / static_cast<double>(beats);
    const float x = tolvane_engine::measure_x_at(m, t);
    p.line_segment(g.at(x, m.staff_top - 0.35f * b), g.at(x, m.staff_bottom + 0.35f * b), Stroke{0.8f, pal.beat_line});
  }
  for (int j = 0; j < 5; ++j) {
    const float y = m.staff_top + static_cast<float>(j) * b;
    p.line_segment(g.at(m.x_start, y), g.at(m.x_end, y), Stroke{1.0f, pal.staff_line});
  }
  for (float x : {m.x_start, m.x_end}) {
    p.line_segment(g.at(x, m.staff_top), g.at(x, m.staff_bottom), Stroke{1.1f, pal.bar_line});
  }
  if (m.first_in_system) {
    const Vec2 c = g.at(m.x_start + 1.35f * b, m.staff_top + 2.0f * b);
    paint_music_glyph(p, glyph_text(kClef), c.x, c.y, b, kGlyphCentre, pal.ink);
  }
  // The digits are centred one and three staff spaces below the top line, the middles of the
  // staff's upper and lower halves.
  if (m.first_of_score) {
    const Vec2 top = g.at(m.x_start + 3.55f * b, m.staff_top + b);
    paint_music_glyph(p, time_signature_glyphs(layout.numerator), top.x, top.y, b, kGlyphCentre, pal.ink);
    paint_music_glyph(p, time_signature_glyphs(layout.denominator), top.x, top.y + 2.0f * b, b, kGlyphCentre, pal.ink);
  }
  for (const auto& r : m.rests) {
    const Vec2 c = g.at(r.x, r.y);
    // Rest signs follow one another from the whole rest, so the value is an offset: 0 gives 0xE4E3
    // and 2 gives 0xE4E5. Values above 5 use the sign for 5, which keeps the code point inside
    // that run.
    paint_music_glyph(p, glyph_text(kWholeRest + std::min<std::uint8_t>(r.value, 5)), c.x, c.y, b, kGlyphCentre,
                      pal.ink_muted);
    // Passing true lifts the dots by half a staff space for every rest, whatever its y.
    paint_dots(p, g, c, true, r.dots, pal.ink_muted);
  }
  const float stem_width = std::max(0.115f * b, 1.1f);
  for (const auto& s : m.stems) {
    // One stem can serve several hits, and a single selected one is enough to give it the accent.
    const bool any = std::any_of(s.hit_ids.begin(), s.hit_ids.end(), [&](const auto& id) { return selected(in.state, id); });
    p.line_segment(g.at(s.x, s.base_y), g.at(s.x, s.end_y), Stroke{stem_width, any ? pal.accent : pal.ink});
  }
  // Half the beam's thickness, to be laid off above and below its centre line. At b = 10 the beam
  // is 3.4 thick and h is 1.7; on small staves the thickness stops shrinking at 2.6.
  const float h = std::max(0.34f * b, 2.6f) / 2.0f;
  for (const auto& beam : m.beams) {
    p.path({g.at(beam.x1, beam.y1 - h), g.at(beam.x2, beam.y2 - h), g.at(beam.x2, beam.y2 + h), g.at(beam.x1, beam.y1 + h)},
           true, pal.ink, Stroke::none());
  }
  for (const auto& f : m.flags) {
    // Flag signs come in pairs, stem up then stem down, one pair for each flag count. Two flags on
    // a downward stem give k = 1 and 0xE240 + 2 + 1 = 0xE243. Counts above 3 use the pair for
    // three, and 0 is drawn as one flag.
    const std::uint32_t k = f.count <= 1 ? 0 : (f.count == 2 ? 1 : 2);
    const char32_t code = kFirstFlag + 2 * k + (f.stem_down ? 1 : 0);
    // The shift is about half a stem's width, so the flag begins at the stem's left edge and
    // leaves no gap.
    const Vec2 at = g.at(f.x - 0.06f * b, f.y);
    paint_music_glyph(p, glyph_text(code), at.x, at.y, b, kGlyphLeft, pal.ink);
  }
  for (const auto& n : m.notes) paint_note(p, g, m, n, views);
  for (const auto& mark : m.marks) paint_sign(p, g, mark, pal.ink);
  for (const auto& t : m.tuplets) paint_tuplet(p, g, t, pal.ink);
  if (m.swing_mark) paint_swing_mark(p, g, *m.swing_mark, pal.ink);
}

void paint_header(Painter& p, const Page& g) {
  const PagePaint& in = g.in;
  const ScorePalette& pal = in.palette;
  const ScoreLayout& layout = in.layout;
  const float side = layout.metrics.side_margin;
  // all_of is true for an empty range, so an empty title counts as blank just like one made of
  // spaces. The unsigned char parameter matters: isspace is undefined for negative values, which
  // UTF-8 bytes can be where char is signed.
  const bool blank = std::all_of(layout.title.begin(), layout.title.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  std::string title = layout.title;
  Color32 title_color = pal.ink;
  // A blank title and the placeholder page both show the menu's name for this view, but only the
  // placeholder is muted.
  if (blank || in.placeholder) title = std::string(app_text(in.view.language, "menu.view_score"));
  if (in.placeholder) title_color = pal.ink_muted;
  p.text(g.at(side, 9.0f), Align2::left_top(), std::move(title), FontId::proportional(15.0f), title_color);

  char tempo[48];
  std::snprintf(tempo, sizeof tempo, "= %.0f", static_cast<double>(layout.tempo));
  // The tempo is aligned by its right edge, so its left edge depends on the digits. The returned
  // rectangle supplies that edge, and the note sign is set 8 to its left.
  const Rect t = p.text(g.at(layout.page_width - side, 11.0f), Align2{Align::Max, Align::Min}, tempo,
                        FontId::monospace(11.0f), pal.ink_muted);
  paint_music_glyph(p, glyph_text(kTempoNote), t.left() - 8.0f, g.at(0.0f, 20.0f).y, 4.0f, kGlyphCentre, title_color);
  p.line_segment(g.at(side, 31.0f), g.at(layout.page_width - side, 31.0f), Stroke{1.0f, pal.rule.linear_multiply(0.5f)});
}

}  // namespace

// Ivory paper is tested first and therefore wins over a dark theme; it also sets dark to false, so
// piece colours are picked for light paper. The accent comes from the theme in all three cases.
ScorePalette score_palette(const Theme& theme, bool studio_ivory) {
  ScorePalette p;
  p.accent = theme.accent;
  if (studio_ivory) {
    p.paper = rgb(251, 248, 240);
    p.rule = rgb(218, 211, 196);
    p.ink = rgb(24, 27, 34);
    p.ink_muted = rgb(104, 108, 118);
    p.staff_line = rgb(138, 134, 126);
    p.bar_line = rgb(66, 68, 76);
    p.beat_line = color::with_alpha(rgb(120, 114, 102), 0x22);
    p.playing_measure = color::with_alpha(theme.accent, 0x1A);
    p.dark = false;
  } else if (theme.dark) {
    p.paper = rgb(18, 22, 30);
    p.rule = theme.border;
    p.ink = rgb(236, 241, 248);
    p.ink_muted = rgb(142, 154, 174);
    p.staff_line = rgb(82, 94, 114);
    p.bar_line = rgb(122, 136, 158);
    p.beat_line = color::with_alpha(rgb(148, 163, 184), 0x18);
    p.playing_measure = color::with_alpha(theme.accent, 0x16);
    p.dark = true;
  } else {
    p.paper = rgb(255, 255, 255);
    p.rule = theme.border;
    p.ink = rgb(22, 26, 34);
    p.ink_muted = rgb(108, 115, 128);
    p.staff_line = rgb(154, 160, 170);
    p.bar_line = rgb(76, 82, 94);
    p.beat_line = color::with_alpha(rgb(100, 112, 130), 0x1A);
    p.playing_measure = color::with_alpha(theme.accent, 0x14);
    p.dark = false;
  }
  return p;
}

std::string glyph_text(char32_t c) { return wenlo_kit::text_units::encode(std::u32string_view(&c, 1)); }

// The digit signs are consecutive from 0xE080, so 12 becomes 0xE081 followed by 0xE082.
std::string time_signature_glyphs(std::uint32_t number) {
  std::string out;
  for (char d : std::to_string(number)) out += glyph_text(kTimeSigZero + static_cast<char32_t>(d - '0'));
  return out;
}

void paint_music_glyph(Painter& painter, std::string_view glyph, float x, float y, float staff_size, GlyphAnchor anchor,
                       Color32 color) {
  // A music font's em spans four staff spaces, hence the factor; callers pass the height of one
  // space.
  auto layout = painter.layout(std::string(glyph), FontId{4.0f * staff_size, FontFamily::Music}, color);
  const float w = layout->width();
  // x is the glyph's left edge, centre or right edge. For a width of 12 at x = 100 the text starts
  // at 100, 94 or 88.
  const float left = anchor == kGlyphLeft ? x : (anchor == kGlyphCentre ? x - w / 2.0f : x - w);
  // y is the baseline, while text_layout wants the top, so the ascent is taken off. Music glyphs
  // are drawn relative to their baseline, which is why callers can pass the y of a staff position
  // directly.
  const float top = y - layout->ascent;
  painter.text_layout({left, top}, std::move(layout));
}

void paint_score_view(Painter& painter, const PagePaint& in) {
  const ScoreLayout& layout = in.layout;
  const ScorePalette& pal = in.palette;
  const ViewsState& views = in.views;
  const Page g{in, layout.metrics.staff_space};
  // The paper uses the height given by the caller, not the layout's, so it can reach below the
  // last system.
  painter.rect_filled(Rect::from_min_size(in.origin, {layout.page_width, in.page_height}), {}, pal.paper);
  paint_header(painter, g);

  const auto& project = *in.view.project;
  std::optional<std::uint64_t> playing_measure;
  if (!in.placeholder) {
    // Silence before the chart's first bar, or after its last, lights no bar.
    const auto t = static_cast<double>(project.playback_position_ms);
    if (auto at = layout.x_at_time(t)) {
      const MeasureLayout& m = layout.measures[at->measure];
      // A position found for the time is not enough, as the time must also lie inside that
      // measure. The end is excluded, so on a boundary only the later bar lights up.
      if (t >= m.start_ms && t < m.end_ms) playing_measure = at->measure;
    }
  }
  const float vis_top = in.visible.top() - in.origin.y;
  const float vis_bottom = in.visible.bottom() - in.origin.y;
  for (const auto& sys : layout.systems) {
    // The margin of 40 keeps systems whose signs may reach past their own bounds. With vis_top at
    // 500, a system ending at 470 is still painted and one ending at 450 is skipped.
    if (sys.bottom + 40.0f < vis_top || sys.top - 40.0f > vis_bottom) continue;
    for (std::uint64_t i = sys.first_measure; i < sys.end_measure && i < layout.measures.size(); ++i) {
      // When playback stops the highlight goes, but the playhead below is still drawn. An empty
      // playing_measure compares unequal to every index.
      const bool lit = project.playing && playing_measure == i;
      paint_measure(painter, g, layout.measures[i], lit, views);
    }
    if (sys.end_measure == layout.measures.size() && !layout.measures.empty()) {
      const MeasureLayout& last = layout.measures.back();
      painter.line_segment(g.at(last.x_end - 4.0f, last.staff_top), g.at(last.x_end - 4.0f, last.staff_bottom),
                           Stroke{1.1f, pal.bar_line});
      painter.line_segment(g.at(last.x_end, last.staff_top), g.at(last.x_end, last.staff_bottom), Stroke{3.0f, pal.ink});
    }
  }
  paint_insert_preview(painter, in);
  paint_drag_preview(painter, in);
  if (!in.placeholder) paint_score_playhead(painter, in);
  paint_marquee(painter, in);
}

void paint_insert_preview(Painter& painter, const PagePaint& in) {
  const ViewsState& views = in.views;
  if (!views.score_hover || !views.score_hover->piece) return;
  // A drag that has moved shows its own preview, and two ghost heads at the pointer would compete.
  if (views.score_drag && views.score_drag->moved) return;
  const ScoreHover& hover = *views.score_hover;
  const ScorePalette& pal = in.palette;
  const float b = in.layout.metrics.staff_space;
  const DrumKitPiece piece = *hover.piece;
  const Color32 pc = piece_color(piece, pal.dark);
  const Vec2 c{in.origin.x + hover.x, in.origin.y + hover.y};
  painter.circle_filled(c, 0.72f * b, pc.linear_multiply(0.18f));
  paint_music_glyph(painter, glyph_text(NOTEHEAD_BY_PIECE[static_cast<std::size_t>(piece) % 10]), c.x, c.y, b,
                    kGlyphCentre, pc.linear_multiply(0.75f));
  // The head above is already drawn, so a hover outside the measures loses only its label.
  if (hover.measure >= in.layout.measures.size()) return;
  const MeasureLayout& m = in.layout.measures[hover.measure];
  const auto bb = tolvane_app_core::bar_beat_at(*in.view.project, hover.time_ms);
  const auto label = tolvane_app_ui::labels::kit_piece_label(catalog_language(in.view.language), piece);
  char text[160];
  // The label is a string_view without a promised terminator, so its length is passed along with
  // it. A text longer than the buffer is cut.
  std::snprintf(text, sizeof text, "Bar %llu \u00B7 %.2f \u00B7 %.*s", static_cast<unsigned long long>(bb.bar), bb.beat,
                static_cast<int>(label.size()), label.data());
  auto galley = painter.layout(text, FontId::monospace(10.0f), pal.ink);
  const float w = galley->width() + 12.0f;
  const float lo = m.x_start + 4.0f;
  // std::clamp needs lo <= hi, which a bar narrower than the label would break. For a bar from 100
  // to 160 and w = 90, lo is 104 and m.x_end - w - 4 is 66, so hi is raised to 104 and the label
  // starts there, running past the bar's end.
  const float hi = std::max(lo, m.x_end - w - 4.0f);
  const float left = std::clamp(hover.x - w / 2.0f, lo, hi);
  const Rect box = Rect::from_min_size({in.origin.x + left, in.origin.y + m.staff_top - 3.1f * b}, {w, 17.0f});
  painter.rect(box, CornerRadius::same(4), color::mix(pal.paper, pc, 0.2f), Stroke{1.0f, pc.linear_multiply(0.65f)},
               StrokeKind::Inside);
  const Vec2 text_at{box.left() + 6.0f, box.center().y - galley->height() / 2.0f};
  painter.text_layout(text_at, std::move(galley));
}

void paint_drag_preview(Painter& painter, const PagePaint& in) {
  const ViewsState& views = in.views;
  if (!views.score_drag || !views.score_drag->moved || views.score_drag->items.empty()) return;
  const HitDrag& drag = *views.score_drag;
  const ScoreLayout& layout = in.layout;
  const float b = layout.metrics.staff_space;
  const DrumKitPiece piece = drag.target_piece;
  const std::int8_t position = staff_position_of(piece);
  const std::string head = glyph_text(NOTEHEAD_BY_PIECE[static_cast<std::size_t>(piece) % 10]);
  const Color32 accent = in.palette.accent;
  for (const auto& item : drag.items) {
    // All items move by the same delta, and those pushed before the start stop at 0: from 300 with
    // a delta of -500 gives 0, not -200.
    const double t = std::max(static_cast<double>(item.from_ms) + static_cast<double>(drag.delta_ms), 0.0);
    const auto at = layout.x_at_time(t);
    if (!at) continue;
    const MeasureLayout& m = layout.measures[at->measure];
    // Time decides x and the measure, but the height comes from the target piece alone, so dragged
    // notes of different pieces preview on one staff position.
    const Vec2 c{in.origin.x + at->x, in.origin.y + staff_position_y(m, position, b)};
    painter.circle_filled(c, 0.82f * b, accent.linear_multiply(0.28f));
    painter.circle_stroke(c, 0.82f * b, Stroke{1.5f, accent});
    paint_music_glyph(painter, head, c.x, c.y, b, kGlyphCentre, accent);
  }
}

void paint_score_playhead(Painter& painter, const PagePaint& in) {
  const auto at = in.layout.x_at_time(static_cast<double>(in.view.project->playback_position_ms));
  if (!at) return;
  const MeasureLayout& m = in.layout.measures[at->measure];
  const float top = in.origin.y + m.top + 14.0f;
  const float bottom = in.origin.y + m.bottom - 10.0f;
  if (bottom < in.visible.top() || top > in.visible.bottom()) return;
  const float x = in.origin.x + at->x;
  const Color32 accent = in.palette.accent;
  // The wide faint line goes first, as a glow behind the thin solid one.
  painter.line_segment({x, top}, {x, bottom}, Stroke{4.5f, accent.linear_multiply(0.22f)});
  painter.line_segment({x, top}, {x, bottom}, Stroke{1.6f, accent});
  painter.path({{x - 5.0f, top - 1.0f}, {x + 5.0f, top - 1.0f}, {x, top + 6.0f}}, true, accent, Stroke::none());
}

void paint_marquee(Painter& painter, const PagePaint& in) {
  const ViewsState& views = in.views;
  const ScoreMarquee& mq = views.score_marquee;
  if (mq.state == kMarqueeNone) return;
  const Vec2 a{in.origin.x + mq.start.x, in.origin.y + mq.start.y};
  const Vec2 c{in.origin.x + mq.end.x, in.origin.y + mq.end.y};
  // A marquee can be pulled in any direction, so the corners are sorted: from (50, 80) to (20, 30)
  // gives the rectangle from (20, 30) to (50, 80).
  const Rect r{{std::min(a.x, c.x), std::min(a.y, c.y)}, {std::max(a.x, c.x), std::max(a.y, c.y)}};
  const Color32 accent = in.palette.accent;
  painter.rect(r, CornerRadius::same(2), accent.linear_multiply(0.14f), Stroke{1.1f, accent}, StrokeKind::Inside);
}

}  // namespace tolvane_views::score
