/*
 * Lays a drum score out as sheet systems for the PDF renderer. It charts the normalized score into
 * measures, works out each measure's rhythm, breaks the measures into lines by weight and least
 * width, and returns the systems with a callback that spells one measure at a time. The score,
 * chart and rhythms live in one shared object that the callback keeps alive, so measures can be
 * spelled after sheet_layout has returned.
 */
#include "tolvane_engine/export/sheet_speller.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "engrave_core/sheet_limits.hpp"
#include "tolvane_engine/domain/rhythm_spelling.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {
namespace {

using engrave_core::kSheetStaffSpace;

// The chart's event indices refer to this very score, so the two must stay together and the events
// must not be reordered once charted.
struct Spelling {
  score_core::DrumScore score;
  Chart chart;
  std::vector<MeasureRhythm> rhythms;
  // The half-open range [first_event, end_event) as a view: 4 and 7 give events 4, 5 and 6. It is
  // valid while the score's events stay unchanged.
  std::span<const score_core::DrumScoreEvent> hits(std::size_t i) const {
    const ChartMeasure& m = chart.measures[i];
    return {score.events.data() + m.first_event, m.end_event - m.first_event};
  }
};

// The measure is spelled with its bottom line at 0 (y down): the sheet's heights are the negated y.
engrave_core::SheetMeasure sheet_measure(const MeasureLayout& m) {
  engrave_core::SheetMeasure out;
  out.notes.reserve(m.notes.size());
  for (const auto& n : m.notes) {
    const auto has = [&](std::uint8_t kind) { return std::find(n.marks.begin(), n.marks.end(), kind) != n.marks.end(); };
    out.notes.push_back({n.x, -n.y, n.head, n.filled, has(1), has(3), has(4), n.dots});
  }
  for (const auto& s : m.stems) out.stems.push_back({s.x, -s.base_y, -s.end_y, s.stem_down});
  for (const auto& b : m.beams) out.beams.push_back({b.x1, -b.y1, b.x2, -b.y2, b.level, b.stem_down});
  for (const auto& f : m.flags) out.flags.push_back({f.x, -f.y, f.count, f.stem_down});
  for (const auto& r : m.rests) out.rests.push_back({r.x, -r.y, r.value, r.whole_measure, r.dots});
  for (const auto& k : m.marks) out.signs.push_back({k.kind, k.x, -k.y});
  for (const auto& t : m.tuplets) out.tuplets.push_back({t.x1, t.x2, -t.y, t.number, t.bracket, t.below});
  // The swing mark is optional; a measure without one adds no glyphs or strokes.
  if (m.swing_mark) {
    for (const auto& g : m.swing_mark->glyphs) out.glyphs.push_back({g.code, g.x, -g.y, g.em});
    for (const auto& k : m.swing_mark->strokes) out.strokes.push_back({k.x1, -k.y1, k.x2, -k.y2, k.width});
  }
  return out;
}

}  // namespace

engrave_core::SheetLayout sheet_layout(const score_core::DrumScore& score, std::uint8_t grid_index) {
  auto s = std::make_shared<Spelling>();
  s->score = score;
  // Must precede chart_measures, which records positions in the event list.
  s->score.normalize();
  s->chart = chart_measures(s->score, grid_index, engrave_core::kMaxSheetMeasures);
  engrave_core::SheetLayout layout;
  layout.measure_count = s->chart.spanned;
  // Past the limit the layout carries just the measure count, with no systems and no speller, so a
  // caller must check the count first.
  if (s->chart.spanned > engrave_core::kMaxSheetMeasures) return layout;

  const std::size_t n = s->chart.measures.size();
  RhythmMeter meter;
  meter.numerator = s->score.time_signature.numerator;
  meter.denominator = s->score.time_signature.denominator;
  meter.subdivisions = s->chart.grid.subdivisions;
  // The floor of 1 ms keeps the beat length positive for the rhythm code.
  meter.beat_ms = std::max(s->score.beat_ms(), 1.0);
  // An empty measure, taken before the loop sets start and ticks, gives the tick length of a full
  // bar. Weights are relative to it: a measure with half those ticks weighs 0.5.
  const MeasureRhythm full = measure_rhythm({}, meter);
  s->rhythms.resize(n);
  std::vector<LineMeasure> sizes(n);
  for (std::size_t i = 0; i < n; ++i) {
    meter.start_ms = s->chart.measures[i].start_ms;
    meter.ticks = s->chart.measures[i].ticks;
    s->rhythms[i] = measure_rhythm(s->hits(i), meter);
    sizes[i].weight = static_cast<float>(s->rhythms[i].ticks) / static_cast<float>(full.ticks);
    sizes[i].content = min_content_spaces(s->rhythms[i], s->hits(i)) * kSheetStaffSpace;
  }
  // Takes the whole list at once, so it runs after the loop has filled in every rhythm and before
  // the speller can read them.
  mark_swing_passages(s->rhythms);
  // The clef and time signature stand before the systems' opening bar line.
  LineStyle style;
  style.usable = engrave_core::kSheetSystemWidth;
  style.cap = 4;
  style.inset = engrave_core::kSheetContentInset + engrave_core::kSheetContentEndInset;
  style.opening_inset = style.inset;
  style.first_inset = style.inset;
  const LinePlan plan = break_lines(sizes, style);
  for (std::size_t l = 0; l < plan.starts.size(); ++l) {
    // A system ends where the next one starts, and the last at n: starts 0, 4 with n = 7 give
    // measures 0-3 and 4-6.
    const std::size_t end = l + 1 < plan.starts.size() ? plan.starts[l + 1] : n;
    engrave_core::SheetSystem system;
    for (std::size_t i = plan.starts[l]; i < end; ++i) {
      const auto bar = s->chart.measures[i].bar;
      // The bar number is unsigned in the sheet, so a negative bar becomes 0 instead of wrapping
      // to a huge value.
      system.measures.push_back({i, static_cast<std::uint64_t>(std::max<std::int64_t>(bar, 0)), plan.x_start[i], plan.x_end[i]});
    }
    layout.systems.push_back(std::move(system));
  }
  // Capturing the shared pointer by value is what keeps the rhythms and hits alive for later
  // calls.
  layout.speller = [s](const engrave_core::SheetMeasureFrame& frame) {
    const std::size_t i = std::min<std::size_t>(frame.index, s->rhythms.size() - 1);
    MeasureLayout m;
    m.index = i;
    m.start_ms = s->chart.measures[i].start_ms;
    m.end_ms = s->chart.measures[i].end_ms;
    // With y down and the bottom line at 0, the top line of a five-line staff lies four spaces up,
    // at a negative y.
    m.staff_top = -4.0f * kSheetStaffSpace;
    m.staff_bottom = 0.0f;
    m.x_start = frame.content_left - engrave_core::kSheetContentInset;
    m.content_left = frame.content_left;
    m.content_right = frame.content_right;
    place_rhythm(m, s->rhythms[i], s->hits(i), kSheetStaffSpace);
    return sheet_measure(m);
  };
  return layout;
}

}  // namespace tolvane_engine
