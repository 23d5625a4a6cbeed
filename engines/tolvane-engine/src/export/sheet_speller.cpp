#include "tolvane_engine/export/sheet_speller.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "tolvane_engine/domain/rhythm_spelling.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {
namespace {

constexpr float kSheetStaffSpace = 8.0f;

struct Spelling {
  score_core::DrumScore score;
  LayoutGrid grid;
  std::vector<std::size_t> offsets;
};

// The measure is spelled with its bottom line at 0 (y down): the sheet's heights are the negated y.
engrave_core::SheetMeasure sheet_measure(const MeasureLayout& m) {
  engrave_core::SheetMeasure out;
  out.notes.reserve(m.notes.size());
  for (const auto& n : m.notes) {
    const auto has = [&](std::uint8_t kind) { return std::find(n.marks.begin(), n.marks.end(), kind) != n.marks.end(); };
    out.notes.push_back({n.x, -n.y, n.head, n.filled, has(1), has(3), has(4)});
  }
  for (const auto& s : m.stems) out.stems.push_back({s.x, -s.base_y, -s.end_y, s.stem_down});
  for (const auto& b : m.beams) out.beams.push_back({b.x1, -b.y1, b.x2, -b.y2, b.level, b.stem_down});
  for (const auto& f : m.flags) out.flags.push_back({f.x, -f.y, f.count, f.stem_down});
  for (const auto& r : m.rests) out.rests.push_back({r.x, -r.y, r.value, r.whole_measure});
  for (const auto& k : m.marks) out.signs.push_back({k.kind, k.x, -k.y});
  return out;
}

}  // namespace

engrave_core::SheetSpeller sheet_speller(const score_core::DrumScore& score, std::uint8_t grid_index) {
  auto s = std::make_shared<Spelling>();
  s->score = score;
  s->score.normalize();
  s->grid = layout_grid(s->score, grid_index);
  const std::uint64_t measures = std::max<std::uint64_t>(s->score.measure_count(), 1);
  s->offsets = measure_event_offsets(s->score.events, measures, s->grid.measure_ms, s->grid.grid_ms);
  return [s](const engrave_core::SheetMeasureFrame& frame) {
    MeasureLayout m;
    const std::uint64_t last = s->offsets.size() - 2;
    const std::uint64_t index = std::min(frame.index, last);
    m.index = index;
    m.start_ms = static_cast<double>(index) * s->grid.measure_ms;
    m.end_ms = m.start_ms + s->grid.measure_ms;
    m.staff_top = -4.0f * kSheetStaffSpace;
    m.staff_bottom = 0.0f;
    m.content_left = frame.content_left;
    m.content_right = frame.content_right;
    const std::span<const score_core::DrumScoreEvent> events(s->score.events.data() + s->offsets[index],
                                                             s->offsets[index + 1] - s->offsets[index]);
    spell_rhythm(m, events, s->score.time_signature.numerator, s->score.time_signature.denominator,
                 s->grid.subdivisions, s->grid.grid_ms, kSheetStaffSpace);
    return sheet_measure(m);
  };
}

}  // namespace tolvane_engine
