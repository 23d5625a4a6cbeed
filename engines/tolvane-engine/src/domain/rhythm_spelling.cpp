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

struct Chord {
  std::uint8_t voice = 0;
  std::uint64_t tick = 0;
  std::uint64_t duration = 1;  // ticks
  std::vector<const DrumScoreEvent*> hits;
  std::vector<LayoutNote> notes;
  LayoutStem stem;
};

struct Grid {
  std::uint64_t ticks = 1;         // per measure
  std::uint64_t subdivisions = 1;  // ticks per beat
  float left = 0.0f;
  float width = 1.0f;
  float x_of(double tick) const { return left + static_cast<float>(tick / static_cast<double>(ticks)) * width; }
};

// Value class of a length in beats: 0 whole … 5 thirty-second.
std::uint8_t value_class(double beats) {
  if (beats >= 3.5) return 0;
  if (beats >= 1.75) return 1;
  if (beats >= 0.85) return 2;
  if (beats >= 0.42) return 3;
  if (beats >= 0.2) return 4;
  return 5;
}

std::uint8_t flags_of(double beats) {
  if (beats >= 0.85) return 0;
  if (beats >= 0.42) return 1;
  if (beats >= 0.2) return 2;
  return 3;
}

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

// Note values, heads and stems of one voice's chords (in tick order).
void build_chords(std::vector<Chord>& chords, const Grid& grid, float staff_bottom, float space) {
  const float half = 0.5f * space;
  const float stem_length = 3.35f * space;
  const float stem_offset = 0.48f * space;
  for (std::size_t i = 0; i < chords.size(); ++i) {
    Chord& chord = chords[i];
    const std::uint64_t next = i + 1 < chords.size() ? chords[i + 1].tick : grid.ticks;
    const std::uint64_t gap = std::max<std::uint64_t>(next - chord.tick, 1);
    const std::uint64_t longest = std::min(gap, grid.subdivisions);
    std::uint64_t d = grid.subdivisions;
    while (d > longest) d /= 2;
    chord.duration = std::max<std::uint64_t>(d, 1);
    const double beats = static_cast<double>(chord.duration) / static_cast<double>(grid.subdivisions);
    const bool filled = beats < 1.75;
    const std::uint8_t flags = beats >= 1.75 ? 0 : flags_of(beats);

    const bool down = staff_piece(chord.hits.front()->piece).voice == 1;
    std::stable_sort(chord.hits.begin(), chord.hits.end(), [](const auto* a, const auto* b) {
      return staff_piece(a->piece).position > staff_piece(b->piece).position;
    });
    const float x = grid.x_of(static_cast<double>(chord.tick));
    float top = 0.0f;
    float bottom = 0.0f;
    for (std::size_t h = 0; h < chord.hits.size(); ++h) {
      const DrumScoreEvent& hit = *chord.hits[h];
      const std::int8_t position = staff_piece(hit.piece).position;
      LayoutNote note;
      note.id = hit.id;
      note.marks = marks_of(hit);
      note.x = x;
      note.y = staff_bottom - static_cast<float>(position) * half;
      note.confidence = hit.confidence;
      note.stem_down = down;
      note.filled = filled;
      note.head = head_of(hit);
      note.articulation = hit.articulation;
      note.piece = hit.piece;
      note.staff_position = position;
      note.velocity = hit.velocity;
      top = h == 0 ? note.y : std::min(top, note.y);
      bottom = h == 0 ? note.y : std::max(bottom, note.y);
      chord.stem.hit_ids.push_back(hit.id);
      chord.notes.push_back(std::move(note));
    }
    chord.stem.x = down ? x - stem_offset : x + stem_offset;
    chord.stem.base_y = down ? top : bottom;
    chord.stem.end_y = down ? bottom + stem_length : top - stem_length;
    chord.stem.voice = down ? 1 : 0;
    chord.stem.stem_down = down;
    chord.stem.flag_count = flags;
  }
}

void beam_runs(std::vector<Chord>& chords, std::uint64_t unit, float space, std::vector<LayoutBeam>& beams) {
  const float level_gap = std::max(0.42f * space, 4.0f);
  const float partial = std::max(0.72f * space, 6.5f);
  std::size_t i = 0;
  while (i < chords.size()) {
    if (chords[i].stem.flag_count == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;  // one past the run's last chord
    while (end < chords.size() && chords[end].stem.flag_count > 0 &&
           chords[end].tick / unit == chords[i].tick / unit &&
           chords[end].tick == chords[end - 1].tick + chords[end - 1].duration) {
      ++end;
    }
    if (end - i >= 2) {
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
          while (stretch_end < end && chords[stretch_end].stem.flag_count >= m) ++stretch_end;
          const float x = chords[k].stem.x;
          if (stretch_end - k >= 2) {
            beams.push_back(LayoutBeam{x, y, chords[stretch_end - 1].stem.x, y, m, down});
          } else if (k == end - 1) {
            beams.push_back(LayoutBeam{x - partial, y, x, y, m, down});
          } else {
            beams.push_back(LayoutBeam{x, y, x + partial, y, m, down});
          }
          k = stretch_end;
        }
      }
    }
    i = end;
  }
}

void place_rests(const std::vector<Chord>& upper, const Grid& grid, float y, std::vector<LayoutRest>& rests) {
  std::vector<bool> occupied(grid.ticks, false);
  for (const auto& chord : upper) {
    const std::uint64_t stop = std::min(chord.tick + chord.duration, grid.ticks);
    for (std::uint64_t t = chord.tick; t < stop; ++t) occupied[t] = true;
  }
  const std::uint64_t beat = grid.subdivisions;
  const auto beat_free = [&](std::uint64_t start) {
    return std::none_of(occupied.begin() + static_cast<std::ptrdiff_t>(start),
                        occupied.begin() + static_cast<std::ptrdiff_t>(start + beat), [](bool b) { return b; });
  };
  std::uint64_t start = 0;
  while (start + beat <= grid.ticks) {
    if (!beat_free(start)) {
      start += beat;
      continue;
    }
    std::uint64_t span_end = start + beat;
    while (span_end + beat <= grid.ticks && beat_free(span_end)) span_end += beat;
    while (start < span_end) {
      std::uint64_t length = beat;
      for (std::uint64_t beats : {4u, 2u, 1u}) {
        const std::uint64_t candidate = beats * beat;
        if (start + candidate <= span_end && start % candidate == 0) {
          length = candidate;
          break;
        }
      }
      const double centre = static_cast<double>(start) + static_cast<double>(length) / 2.0;
      rests.push_back(LayoutRest{grid.x_of(centre), y,
                                 value_class(static_cast<double>(length) / static_cast<double>(beat)), false});
      start += length;
    }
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
    marks.push_back(LayoutMark{kind, chord.notes.front().x, down ? chord.stem.end_y + out : chord.stem.end_y - out, down});
  }
}

void emit(std::vector<Chord>& chords, MeasureLayout& measure, float space) {
  for (auto& chord : chords) {
    place_marks(chord, space, measure.marks);
    for (auto& note : chord.notes) measure.notes.push_back(std::move(note));
    if (chord.stem.flag_count > 0 && !chord.stem.beamed) {
      measure.flags.push_back(
          LayoutFlag{chord.stem.x, chord.stem.end_y, chord.stem.flag_count, chord.stem.stem_down});
    }
    measure.stems.push_back(std::move(chord.stem));
  }
}

}  // namespace

void spell_rhythm(MeasureLayout& measure, std::span<const DrumScoreEvent> hits, std::uint8_t numerator,
                  std::uint8_t denominator, std::uint8_t subdivisions, double grid_ms, float staff_space) {
  Grid grid;
  grid.subdivisions = std::max<std::uint8_t>(subdivisions, 1);
  const double quarter_beats = score_core::TimeSignature::quarter_beats_per_measure(numerator, denominator);
  grid.ticks = std::max<std::uint64_t>(
      base_core::round_saturating<std::uint64_t>(quarter_beats * static_cast<double>(grid.subdivisions)), 1);
  grid.left = measure.content_left;
  grid.width = base_core::max_ignoring_nan(measure.content_right - measure.content_left, 1.0f);
  const double step = base_core::max_ignoring_nan(grid_ms, 1.0);

  // Chords by voice, then tick; hits keep their input order within a chord.
  std::vector<Chord> voices[2];
  const double length = base_core::max_ignoring_nan(measure.end_ms - measure.start_ms, 0.0);
  for (const auto& hit : hits) {
    const double offset = base_core::max_ignoring_nan(static_cast<double>(hit.timestamp_ms) - measure.start_ms, 0.0);
    const auto raw = base_core::round_saturating<std::uint64_t>(base_core::min_ignoring_nan(length, offset) / step);
    const std::uint64_t tick = std::min(raw, grid.ticks - 1);
    auto& chords = voices[staff_piece(hit.piece).voice];
    auto it = std::find_if(chords.begin(), chords.end(), [&](const Chord& c) { return c.tick == tick; });
    if (it == chords.end()) {
      chords.push_back(Chord{});
      it = chords.end() - 1;
      it->tick = tick;
    }
    it->hits.push_back(&hit);
  }

  const bool compound = denominator == 8 && numerator >= 4 && numerator % 3 == 0;
  const std::uint64_t unit =
      compound ? std::max<std::uint64_t>(base_core::round_saturating<std::uint64_t>(1.5 * static_cast<double>(grid.subdivisions)), 1)
               : grid.subdivisions;
  for (auto& chords : voices) {
    std::stable_sort(chords.begin(), chords.end(), [](const Chord& a, const Chord& b) { return a.tick < b.tick; });
    build_chords(chords, grid, measure.staff_bottom, staff_space);
    beam_runs(chords, unit, staff_space, measure.beams);
  }
  if (!voices[0].empty()) place_rests(voices[0], grid, measure.staff_bottom - 2.0f * staff_space, measure.rests);
  if (voices[0].empty() && voices[1].empty()) {
    measure.rests.push_back(LayoutRest{(measure.content_left + measure.content_right) / 2.0f,
                                       measure.staff_bottom - 3.0f * staff_space, 0, true});
  }
  for (auto& chords : voices) emit(chords, measure, staff_space);
}

}  // namespace tolvane_engine
