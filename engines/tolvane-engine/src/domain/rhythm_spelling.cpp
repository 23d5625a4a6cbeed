#include "tolvane_engine/domain/rhythm_spelling.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base_core/numeric.hpp"
#include "staff_pieces.hpp"

namespace tolvane_engine {
namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

// Geometry in staff spaces.
constexpr float kStemLength = 3.35f;
constexpr float kStemOffset = 0.48f;
// The upper head of a second stands right of a stem up (the lower left of a stem down), touching it.
constexpr float kSecondShift = 1.07f;
constexpr float kRestAbove = 1.6f;     // a rest's reach above its line
constexpr float kTupletClear = 1.0f;   // from the outermost stem end, beam, sign or rest to the number

struct Chord {
  const RhythmChord* rhythm = nullptr;
  std::vector<LayoutNote> notes;
  LayoutStem stem;
  float x = 0.0f;
  int run = -1;  // the beam run it belongs to
};

// Ticks to x, evenly within each beat.
struct Frame {
  std::uint32_t ticks = 1;
  std::uint32_t unit = kTicksPerBeat;
  std::vector<float> bounds;  // each beat's start, then the end
  float x_of(double tick) const {
    const std::size_t count = bounds.size() - 1;
    const auto u = std::min<std::size_t>(base_core::saturating_cast<std::size_t>(std::fmax(tick, 0.0) / unit), count - 1);
    const double start = static_cast<double>(u * unit);
    const double length = std::max(std::min(static_cast<double>(unit), static_cast<double>(ticks) - start), 1.0);
    return bounds[u] + static_cast<float>((tick - start) / length) * (bounds[u + 1] - bounds[u]);
  }
};

std::uint8_t head_of(const DrumScoreEvent& hit) {
  if (hit.piece == DrumKitPiece::Ride && hit.articulation == DrumArticulation::Bell) return 2;
  if (hit.articulation == DrumArticulation::SideStick || hit.articulation == DrumArticulation::Choke) return 1;
  return staff_piece(hit.piece).head;
}

std::vector<std::uint8_t> marks_of(const DrumScoreEvent& hit) {
  std::vector<std::uint8_t> marks;
  if (hit.piece == DrumKitPiece::OpenHat) marks.push_back(2);
  switch (hit.articulation) {
    case DrumArticulation::Normal: break;
    case DrumArticulation::Accent: marks.push_back(0); break;
    case DrumArticulation::Ghost: marks.push_back(1); break;
    case DrumArticulation::Rimshot: marks.push_back(3); break;
    case DrumArticulation::SideStick: marks.push_back(4); break;
    case DrumArticulation::Bell: marks.push_back(5); break;
    case DrumArticulation::Choke: marks.push_back(6); break;
  }
  return marks;
}

// Heads, stem and flag count of one chord; its hits from the top of the staff down.
Chord build_chord(const RhythmChord& rc, std::span<const DrumScoreEvent> hits, const Frame& frame, float staff_bottom,
                  float space) {
  Chord chord;
  chord.rhythm = &rc;
  std::vector<const DrumScoreEvent*> members;
  for (std::uint32_t h : rc.hits) {
    if (h < hits.size()) members.push_back(&hits[h]);
  }
  std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
    return staff_piece(a->piece).position > staff_piece(b->piece).position;
  });
  const bool down = rc.voice == 1;
  chord.x = frame.x_of(static_cast<double>(rc.tick));
  float top = 0.0f;
  float bottom = 0.0f;
  for (std::size_t h = 0; h < members.size(); ++h) {
    const DrumScoreEvent& hit = *members[h];
    const std::int8_t position = staff_piece(hit.piece).position;
    LayoutNote note;
    note.id = hit.id;
    note.marks = marks_of(hit);
    note.x = chord.x;
    note.y = staff_bottom - static_cast<float>(position) * 0.5f * space;
    note.confidence = hit.confidence;
    note.stem_down = down;
    note.filled = true;
    note.head = head_of(hit);
    note.articulation = hit.articulation;
    note.piece = hit.piece;
    note.staff_position = position;
    note.velocity = hit.velocity;
    note.dots = rc.dots;
    top = h == 0 ? note.y : std::min(top, note.y);
    bottom = h == 0 ? note.y : std::max(bottom, note.y);
    chord.stem.hit_ids.push_back(hit.id);
    chord.notes.push_back(std::move(note));
  }
  // Seconds: walking away from the stem's base, a head one step past a head in its column moves
  // to the stem's other side.
  bool previous_shifted = true;
  std::int8_t previous = 0;
  const auto walk = [&](LayoutNote& n, bool first) {
    const bool shift = !first && !previous_shifted && std::abs(n.staff_position - previous) == 1;
    if (shift) n.x += (down ? -kSecondShift : kSecondShift) * space;
    previous_shifted = shift;
    previous = n.staff_position;
  };
  if (down) {
    for (std::size_t i = 0; i < chord.notes.size(); ++i) walk(chord.notes[i], i == 0);
  } else {
    for (std::size_t i = chord.notes.size(); i-- > 0;) walk(chord.notes[i], i + 1 == chord.notes.size());
  }
  chord.stem.x = down ? chord.x - kStemOffset * space : chord.x + kStemOffset * space;
  chord.stem.base_y = down ? top : bottom;
  chord.stem.end_y = down ? bottom + kStemLength * space : top - kStemLength * space;
  chord.stem.voice = rc.voice;
  chord.stem.stem_down = down;
  chord.stem.flag_count = rc.flags();
  return chord;
}

bool adjacent(const Chord& a, const Chord& b) { return a.rhythm->tick + a.rhythm->length == b.rhythm->tick; }

// Beams join the flagged notes of one beat, over the rests between them; a secondary beam joins
// the notes that follow each other without a rest, and a lone note gets a partial beam toward
// the note it belongs with.
void beam_runs(std::vector<Chord>& chords, std::uint32_t unit, float space, std::vector<LayoutBeam>& beams, int& runs) {
  const float level_gap = std::max(0.42f * space, 4.0f);
  const float partial = std::max(0.72f * space, 6.5f);
  std::size_t i = 0;
  while (i < chords.size()) {
    if (chords[i].stem.flag_count == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < chords.size() && chords[end].stem.flag_count > 0 &&
           chords[end].rhythm->tick / unit == chords[i].rhythm->tick / unit) {
      ++end;
    }
    if (end - i >= 2) {
      const int run = runs++;
      const bool down = chords[i].stem.stem_down;
      float line = chords[i].stem.end_y;
      std::uint8_t deepest = 0;
      for (std::size_t k = i; k < end; ++k) {
        line = down ? std::max(line, chords[k].stem.end_y) : std::min(line, chords[k].stem.end_y);
        deepest = std::max(deepest, chords[k].stem.flag_count);
      }
      for (std::size_t k = i; k < end; ++k) {
        chords[k].stem.end_y = line;
        chords[k].stem.beamed = true;
        chords[k].run = run;
      }
      beams.push_back(LayoutBeam{chords[i].stem.x, line, chords[end - 1].stem.x, line, 1, down});
      for (std::uint8_t m = 2; m <= deepest; ++m) {
        const float y = down ? line - static_cast<float>(m - 1) * level_gap : line + static_cast<float>(m - 1) * level_gap;
        std::size_t k = i;
        while (k < end) {
          if (chords[k].stem.flag_count < m) {
            ++k;
            continue;
          }
          std::size_t stretch_end = k + 1;
          while (stretch_end < end && chords[stretch_end].stem.flag_count >= m &&
                 adjacent(chords[stretch_end - 1], chords[stretch_end])) {
            ++stretch_end;
          }
          const float x = chords[k].stem.x;
          if (stretch_end - k >= 2) {
            beams.push_back(LayoutBeam{x, y, chords[stretch_end - 1].stem.x, y, m, down});
          } else {
            const bool joins_next = k + 1 < end && adjacent(chords[k], chords[k + 1]);
            const bool joins_previous = k > i && adjacent(chords[k - 1], chords[k]);
            const bool left = k == end - 1 || (!joins_next && joins_previous);
            beams.push_back(left ? LayoutBeam{x - partial, y, x, y, m, down} : LayoutBeam{x, y, x + partial, y, m, down});
          }
          k = stretch_end;
        }
      }
    }
    i = end;
  }
}

// Kinds drawn beyond the stem end, nearest first.
constexpr std::uint8_t kStemSideMarks[] = {2, 6, 0};

// The chord's signs beyond its stem end: the stem end is the outermost point of the stem, its
// flags (which bend back toward the heads) and its beams (the further beams lie inside the first).
void place_marks(const Chord& chord, float space, std::vector<LayoutMark>& marks) {
  const float first = 0.95f * space;
  const float step = 0.8f * space;
  std::size_t placed = 0;
  for (std::uint8_t kind : kStemSideMarks) {
    const bool wanted = std::any_of(chord.notes.begin(), chord.notes.end(), [&](const LayoutNote& n) {
      return std::find(n.marks.begin(), n.marks.end(), kind) != n.marks.end();
    });
    if (!wanted) continue;
    const float out = first + static_cast<float>(placed++) * step;
    const bool down = chord.stem.stem_down;
    marks.push_back(LayoutMark{kind, chord.x, down ? chord.stem.end_y + out : chord.stem.end_y - out, down});
  }
}

// A rest's line: a whole rest hangs from the fourth line, the others sit on the middle one.
float rest_y(std::uint8_t voice, std::uint8_t value, float staff_bottom, float space) {
  if (value == 0) return staff_bottom - 3.0f * space;
  // The feet's rests (inside a tuplet) hang two spaces lower, clear of the hands.
  return voice == 1 ? staff_bottom : staff_bottom - 2.0f * space;
}

// The tuplet's number beyond everything of its voice in its beat: over the beam when one beam
// joins all of its notes and it begins and ends with a note, else centred on a bracket from its
// first to its last note or rest.
LayoutTuplet place_tuplet(const RhythmTuplet& t, const std::vector<Chord>& chords, const MeasureRhythm& rhythm,
                          const MeasureLayout& measure, const Frame& frame, float space) {
  const bool below = t.voice == 1;
  const auto inside = [&](std::uint32_t tick) { return tick >= t.tick && tick < t.tick + t.length; };
  float outer = below ? -INFINITY : INFINITY;
  const auto reach = [&](float y) { outer = below ? std::max(outer, y) : std::min(outer, y); };
  const Chord* first = nullptr;
  const Chord* last = nullptr;
  int run = -2;
  bool one_run = true;
  for (const Chord& c : chords) {
    if (c.rhythm->voice != t.voice || !inside(c.rhythm->tick)) continue;
    if (first == nullptr) first = &c;
    last = &c;
    one_run = one_run && c.run >= 0 && (run == -2 || run == c.run);
    run = c.run;
    reach(c.stem.end_y);
    for (const LayoutNote& n : c.notes) reach(below ? n.y + 0.6f * space : n.y - 0.6f * space);
  }
  const float x0 = frame.x_of(t.tick) - 0.01f;
  const float x1 = frame.x_of(t.tick + t.length);
  for (const LayoutMark& m : measure.marks) {
    if (m.stem_down == below && m.x >= x0 && m.x < x1) reach(below ? m.y + 0.5f * space : m.y - 0.5f * space);
  }
  std::uint32_t from = first != nullptr ? first->rhythm->tick : t.tick;
  std::uint32_t to = last != nullptr ? last->rhythm->tick : t.tick;
  bool rest_outside = false;
  for (const RhythmRest& r : rhythm.rests) {
    if (r.voice != t.voice || !inside(r.tick)) continue;
    const float y = rest_y(r.voice, r.value, measure.staff_bottom, space);
    reach(below ? y + kRestAbove * space : y - kRestAbove * space);
    rest_outside = rest_outside || first == nullptr || r.tick < from || r.tick > to;
    from = std::min(from, r.tick);
    to = std::max(to, r.tick);
  }
  LayoutTuplet out;
  out.number = t.number;
  out.below = below;
  out.bracket = !(first != nullptr && one_run && !rest_outside);
  if (out.bracket) {
    out.x1 = frame.x_of(from) - 0.6f * space;
    out.x2 = frame.x_of(to) + 0.6f * space;
  } else {
    out.x1 = first->stem.x;
    out.x2 = last->stem.x;
  }
  out.y = below ? outer + kTupletClear * space : outer - kTupletClear * space;
  // The bar number stands 2.1 to about 3.1 spaces over the top line at the measure's left end.
  if (!below && out.x1 < measure.x_start + 2.5f * space) out.y = std::min(out.y, measure.staff_top - 3.9f * space);
  return out;
}

void emit(std::vector<Chord>& chords, MeasureLayout& measure) {
  for (auto& chord : chords) {
    for (auto& note : chord.notes) measure.notes.push_back(std::move(note));
    if (chord.stem.flag_count > 0 && !chord.stem.beamed) {
      measure.flags.push_back(
          LayoutFlag{chord.stem.x, chord.stem.end_y, chord.stem.flag_count, chord.stem.stem_down});
    }
    measure.stems.push_back(std::move(chord.stem));
  }
}

// SMuFL's upward quarter and eighth and a time signature's 3, and their advances in em/1000
// (Bravura); the 3 stands centred on its baseline.
constexpr char32_t kMarkQuarter = 0xE1D5;
constexpr char32_t kMarkEighth = 0xE1D7;
constexpr char32_t kMarkThree = 0xE083;
constexpr float kQuarterAdvance = 332.0f;
constexpr float kEighthAdvance = 566.0f;
constexpr float kThreeAdvance = 421.0f;
constexpr float kThreeScale = 0.5f;
// The mark's notes stand on an em of three staff spaces, its heads kMarkLift over the highest
// thing the measure draws above the staff.
constexpr float kMarkEm = 3.0f;
constexpr float kMarkLift = 1.6f;

// Laid out in em/1000 from its left end on the notes' baseline, y up: eighth, eighth, "=",
// quarter and eighth under a bracket with its 3.
LayoutSwingMark swing_mark_at(float left, float baseline, float staff_space) {
  const float em = kMarkEm * staff_space;
  const float u = em / 1000.0f;
  const auto at_x = [&](float x) { return left + x * u; };
  const auto at_y = [&](float y) { return baseline - y * u; };
  LayoutSwingMark mark;
  const float second = kEighthAdvance + 80.0f;
  const float equals = second + kEighthAdvance + 150.0f;
  const float quarter = equals + 280.0f + 170.0f;
  const float last = quarter + kQuarterAdvance + 150.0f;
  mark.glyphs = {{kMarkEighth, at_x(0.0f), at_y(0.0f), em},
                 {kMarkEighth, at_x(second), at_y(0.0f), em},
                 {kMarkQuarter, at_x(quarter), at_y(0.0f), em},
                 {kMarkEighth, at_x(last), at_y(0.0f), em}};
  const float bar = 0.12f * staff_space;
  mark.strokes = {{at_x(equals), at_y(200.0f), at_x(equals + 280.0f), at_y(200.0f), bar},
                  {at_x(equals), at_y(330.0f), at_x(equals + 280.0f), at_y(330.0f), bar}};
  // The bracket spans the pair from the quarter's head to the eighth's stem, its hooks toward
  // the notes, broken around the 3.
  const float from = quarter;
  const float to = last + 332.0f;
  const float mid = (from + to) / 2.0f;
  const float top = 1010.0f;
  const float hook = 100.0f;
  const float gap = kThreeAdvance * kThreeScale / 2.0f + 50.0f;
  const float line = 0.08f * staff_space;
  mark.strokes.push_back({at_x(from), at_y(top - hook), at_x(from), at_y(top), line});
  mark.strokes.push_back({at_x(from), at_y(top), at_x(mid - gap), at_y(top), line});
  mark.strokes.push_back({at_x(mid + gap), at_y(top), at_x(to), at_y(top), line});
  mark.strokes.push_back({at_x(to), at_y(top), at_x(to), at_y(top - hook), line});
  mark.glyphs.push_back({kMarkThree, at_x(mid - kThreeAdvance * kThreeScale / 2.0f), at_y(top), em * kThreeScale});
  return mark;
}

// Over the measure's first beats, clear of every stem, beam, sign, tuplet and note drawn there.
void place_swing_mark(MeasureLayout& m, float staff_space) {
  float highest = m.staff_top - 1.0f * staff_space;
  const float reach = m.content_left + 4.0f * kMarkEm * staff_space;
  for (const auto& n : m.notes) if (n.x < reach) highest = std::fmin(highest, n.y - 0.6f * staff_space);
  for (const auto& s : m.stems) if (s.x < reach) highest = std::fmin(highest, std::fmin(s.base_y, s.end_y));
  for (const auto& b : m.beams) if (b.x1 < reach) highest = std::fmin(highest, std::fmin(b.y1, b.y2) - 0.3f * staff_space);
  for (const auto& k : m.marks) if (k.x < reach) highest = std::fmin(highest, k.y - 0.6f * staff_space);
  for (const auto& t : m.tuplets) if (t.x1 < reach) highest = std::fmin(highest, t.y - 0.8f * staff_space);
  // The heads' bottom is 0.14 em under the baseline.
  float baseline = highest - kMarkLift * staff_space - 0.14f * kMarkEm * staff_space;
  // On a system with a frame (the view's) the bracket rises at most three spaces over its top,
  // into the margin or the system before, giving up lift rather than leave the page.
  if (m.top < m.staff_top) baseline = std::fmax(baseline, m.top - 3.0f * staff_space + 1.11f * kMarkEm * staff_space);
  m.swing_mark = swing_mark_at(m.content_left, baseline, staff_space);
}

}  // namespace

void place_rhythm(MeasureLayout& measure, const MeasureRhythm& rhythm, std::span<const DrumScoreEvent> hits,
                  float staff_space) {
  Frame frame;
  frame.ticks = std::max<std::uint32_t>(rhythm.ticks, 1);
  frame.unit = std::max<std::uint32_t>(rhythm.unit, 1);
  const std::uint32_t unit = frame.unit;
  const float width = base_core::max_ignoring_nan(measure.content_right - measure.content_left, 1.0f);
  std::vector<float> narrowest = unit_min_spaces(rhythm, hits);
  for (float& w : narrowest) w *= staff_space;
  const std::vector<float> widths = unit_widths(rhythm, narrowest, width);
  frame.bounds.push_back(measure.content_left);
  measure.beat_x = {measure.content_left};
  measure.beat_ms = {measure.start_ms};
  const double ms_per_tick = (measure.end_ms - measure.start_ms) / static_cast<double>(frame.ticks);
  for (std::size_t u = 0; u < widths.size(); ++u) {
    frame.bounds.push_back(frame.bounds.back() + widths[u]);
    const std::uint32_t end = std::min<std::uint32_t>(static_cast<std::uint32_t>(u + 1) * unit, frame.ticks);
    measure.beat_x.push_back(frame.bounds.back());
    measure.beat_ms.push_back(end == frame.ticks ? measure.end_ms : measure.start_ms + end * ms_per_tick);
  }

  std::vector<Chord> voices[2];
  for (const RhythmChord& rc : rhythm.chords) {
    voices[rc.voice == 1 ? 1 : 0].push_back(build_chord(rc, hits, frame, measure.staff_bottom, staff_space));
  }
  int runs = 0;
  for (auto& chords : voices) beam_runs(chords, unit, staff_space, measure.beams, runs);
  for (const RhythmRest& r : rhythm.rests) {
    const float x = r.whole_measure ? (measure.content_left + measure.content_right) / 2.0f
                                    : frame.x_of(static_cast<double>(r.tick));
    measure.rests.push_back(
        LayoutRest{x, rest_y(r.voice, r.value, measure.staff_bottom, staff_space), r.value, r.whole_measure, r.dots});
  }
  for (auto& chords : voices) {
    for (const Chord& c : chords) place_marks(c, staff_space, measure.marks);
  }
  for (const RhythmTuplet& t : rhythm.tuplets) {
    measure.tuplets.push_back(place_tuplet(t, voices[t.voice == 1 ? 1 : 0], rhythm, measure, frame, staff_space));
  }
  for (auto& chords : voices) emit(chords, measure);
  if (rhythm.swing_mark) place_swing_mark(measure, staff_space);
}

void spell_rhythm(MeasureLayout& measure, std::span<const DrumScoreEvent> hits, std::uint8_t numerator,
                  std::uint8_t denominator, std::uint8_t subdivisions, double grid_ms, float staff_space) {
  RhythmMeter meter;
  meter.numerator = numerator;
  meter.denominator = denominator;
  meter.subdivisions = std::max<std::uint8_t>(subdivisions, 1);
  meter.beat_ms = base_core::max_ignoring_nan(grid_ms, 1.0) * meter.subdivisions;
  meter.start_ms = measure.start_ms;
  place_rhythm(measure, measure_rhythm(hits, meter), hits, staff_space);
}

}  // namespace tolvane_engine
