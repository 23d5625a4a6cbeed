#include "tolvane_engine/domain/measure_rhythm.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "base_core/numeric.hpp"
#include "staff_pieces.hpp"

namespace tolvane_engine {
namespace {

using score_core::DrumArticulation;
using score_core::DrumScoreEvent;

// A written value: what it lasts in ticks, its class (2 quarter … 5 thirty-second) and dots.
struct Written {
  std::uint32_t length;
  std::uint8_t value;
  std::uint8_t dots;
};

// Longest first. A dotted quarter only fits the beat of a compound meter.
constexpr Written kStraightNotes[] = {{36, 2, 1}, {24, 2, 0}, {18, 3, 1}, {12, 3, 0}, {9, 4, 1}, {6, 4, 0}, {3, 5, 0}};
// Within a triplet beat a written quarter lasts two thirds of the beat, an eighth one third.
constexpr Written kTripletNotes[] = {{16, 2, 0}, {8, 3, 0}, {4, 4, 0}};
// Rests inside a beat are undotted and start on a multiple of their own length.
constexpr Written kStraightRests[] = {{24, 2, 0}, {12, 3, 0}, {6, 4, 0}, {3, 5, 0}};
constexpr Written kTripletRests[] = {{16, 2, 0}, {8, 3, 0}, {4, 4, 0}};

bool is_triplet_slot(std::uint32_t unit_length, std::uint32_t slot) {
  return unit_length == kTicksPerBeat && (slot == 8 || slot == 4);
}

// The slots a beat of this length divides into, coarsest first: a quarter into 1, 2, 3, 4, 6 or
// 8; a compound meter's dotted quarter into 1, 3, 6 or 12; a shorter beat (the last of 7/8 or
// 7/16) into any whole number of thirty-seconds.
std::vector<std::uint32_t> unit_slots(std::uint32_t length) {
  if (length == kTicksPerBeat) return {24, 12, 8, 6, 4, 3};
  if (length == 36) return {36, 12, 6, 3};
  std::vector<std::uint32_t> out{length};
  for (std::uint32_t s = length - 1; s >= 3; --s) {
    if (length % s == 0 && s % 3 == 0) out.push_back(s);
  }
  return out;
}

// The finest straight and triplet slots a beat is read on with a grid of `subdivisions`: the
// grid's own, and the other kind's at about its fineness (a triplet groove's straight fills are
// sixteenths). Never finer than that: an unquantized hit may lie near a finer slot by chance.
std::uint32_t straight_slot(std::uint8_t subdivisions) {
  switch (subdivisions) {
    case 1: return 24;
    case 2: return 12;
    case 8: return 3;
    default: return 6;
  }
}
std::uint32_t triplet_slot(std::uint8_t subdivisions) { return subdivisions <= 3 ? 8 : 4; }

// The other kind's slot a beat off both exact readings may take, as the quantizer's beats take
// the other grid: eighth triplets beside sixteenths and coarser, sixteenth triplets beside
// thirty-seconds; sixteenths beside eighth triplets, thirty-seconds beside sixteenth triplets.
std::uint32_t other_kind_slot(std::uint8_t subdivisions) {
  if (subdivisions % 3 == 0) return subdivisions > 3 ? 3 : 6;
  return subdivisions > 4 ? 4 : 8;
}

// The grid's slot in ticks, or the family's coarsest slot not longer than it.
std::uint32_t fallback_slot(const std::vector<std::uint32_t>& slots, std::uint8_t subdivisions) {
  const std::uint32_t setting = std::max<std::uint32_t>(kTicksPerBeat / std::max<std::uint8_t>(subdivisions, 1), 1);
  for (std::uint32_t s : slots) {
    if (s <= setting) return s;
  }
  return slots.back();
}

struct Placed {
  double pos = 0.0;  // ticks from the measure's start
  std::uint8_t voice = 0;
  std::uint32_t unit = 0;
  std::uint32_t tick = 0;
  std::uint32_t index = 0;
};

struct Units {
  std::uint32_t ticks = 1;
  std::uint32_t unit = kTicksPerBeat;
  std::uint32_t count = 1;
  std::uint32_t start(std::uint32_t u) const { return u * unit; }
  std::uint32_t length(std::uint32_t u) const { return std::min(unit, ticks - u * unit); }
};

bool on_slots(std::span<const Placed> group, std::uint32_t u0, std::uint32_t length, std::uint32_t slot, double tol) {
  return std::all_of(group.begin(), group.end(), [&](const Placed& p) {
    const double off = p.pos - static_cast<double>(u0);
    const double k = std::round(off / slot);
    return k >= 0.0 && k * slot < length && std::fabs(off - k * slot) <= tol;
  });
}

double slot_error(std::span<const Placed> group, std::uint32_t u0, std::uint32_t slot) {
  double error = 0.0;
  for (const Placed& p : group) {
    const double off = p.pos - static_cast<double>(u0);
    error += std::fabs(off - std::round(off / slot) * slot);
  }
  return error;
}

// A voice's beat quantized part of the way (or played) off both exact readings takes the other
// kind's slots by the quantizer's rule: otherwise a triplet fill in a straight groove, played a
// little loose, would be written as sixteenths. The quantizer judges a beat's lone stroke by the
// whole beat, so a voice's one stroke between the beats counts too.
bool fits_other_kind(std::span<const Placed> group, std::uint32_t u0, std::uint32_t own, std::uint32_t other) {
  return slot_error(group, u0, other) < kOtherKindErrorShare * slot_error(group, u0, own);
}

// Each hit onto the nearest of the beat's slots, or onto the next beat's first; never past last_tick.
void snap_group(std::span<Placed> group, const Units& units, std::uint32_t u, std::uint32_t slot,
                std::uint32_t last_tick) {
  const double u0 = static_cast<double>(units.start(u));
  for (Placed& p : group) {
    const double k = std::round((p.pos - u0) / slot);
    const double tick = std::clamp(u0 + k * slot, 0.0, static_cast<double>(last_tick));
    p.tick = base_core::saturating_cast<std::uint32_t>(tick);
  }
}

// Rests over [from, to) of one beat (ticks relative to the beat), each on a multiple of its length.
void fill_rests(std::vector<RhythmRest>& rests, std::uint8_t voice, std::uint32_t u0, std::uint32_t from,
                std::uint32_t to, bool triplet) {
  const std::span<const Written> table = triplet ? std::span<const Written>(kTripletRests) : kStraightRests;
  while (from < to) {
    const Written* pick = nullptr;
    for (const Written& w : table) {
      const std::uint32_t align = triplet && w.length == 16 ? 8 : w.length;
      if (w.length <= to - from && from % align == 0) {
        pick = &w;
        break;
      }
    }
    if (pick == nullptr) return;  // a remainder shorter than a thirty-second: nothing to write
    rests.push_back(RhythmRest{voice, u0 + from, pick->length, pick->value, pick->dots, false});
    from += pick->length;
  }
}

// Whole free beats of the hands, from..to in ticks: the longest rest that fits and starts on a
// multiple of its length counted from the bar line (a half rest never hides beat three).
void fill_free_beats(std::vector<RhythmRest>& rests, const Units& units, std::uint32_t from, std::uint32_t to,
                     std::uint32_t phase) {
  const bool compound = units.unit == 36;
  while (from < to) {
    std::uint32_t length = units.unit;
    std::uint8_t value = 2;
    std::uint8_t dots = compound ? 1 : 0;
    const std::uint32_t at = from + phase;
    if (!compound && to - from >= 96 && at % 96 == 0) {
      length = 96;
      value = 0;
    } else if (to - from >= 2 * units.unit && at % (2 * units.unit) == 0) {
      length = 2 * units.unit;
      value = 1;
    }
    rests.push_back(RhythmRest{0, from, length, value, dots, false});
    from += length;
  }
}

struct VoiceSpelling {
  std::vector<RhythmChord>& chords;  // this voice's, in tick order, values unset
  std::vector<RhythmRest>& rests;
  std::vector<RhythmTuplet>& tuplets;
};

// One voice's notes, rests and tuplets, beat by beat. The hands get rests for every silent part
// of a beat and for silent beats; the feet only inside a tuplet, which must add up.
void spell_voice(VoiceSpelling out, std::uint8_t voice, const Units& units, std::uint32_t phase) {
  std::size_t next = 0;
  std::uint32_t free_from = 0;
  bool in_free = false;
  for (std::uint32_t u = 0; u < units.count; ++u) {
    const std::uint32_t u0 = units.start(u);
    const std::uint32_t length = units.length(u);
    std::size_t end = next;
    while (end < out.chords.size() && out.chords[end].tick < u0 + length) ++end;
    if (end == next) {
      if (voice == 0 && length == units.unit && !in_free) {
        free_from = u0;
        in_free = true;
      } else if (voice == 0 && length != units.unit) {
        if (in_free) fill_free_beats(out.rests, units, free_from, u0, phase);
        in_free = false;
        fill_rests(out.rests, voice, u0, 0, length, false);
      }
      continue;
    }
    if (in_free) fill_free_beats(out.rests, units, free_from, u0, phase);
    in_free = false;

    std::uint32_t slot = 1;
    for (std::uint32_t s : unit_slots(length)) {
      const bool all = std::all_of(out.chords.begin() + static_cast<std::ptrdiff_t>(next),
                                   out.chords.begin() + static_cast<std::ptrdiff_t>(end),
                                   [&](const RhythmChord& c) { return (c.tick - u0) % s == 0; });
      if (all) {
        slot = s;
        break;
      }
    }
    const bool triplet = is_triplet_slot(length, slot);
    const bool rests = voice == 0 || triplet;
    const std::span<const Written> notes = triplet ? std::span<const Written>(kTripletNotes) : kStraightNotes;
    if (rests) fill_rests(out.rests, voice, u0, 0, out.chords[next].tick - u0, triplet);
    bool sextuplet = slot == 4 && end - next == 6;
    for (std::size_t i = next; i < end; ++i) {
      RhythmChord& c = out.chords[i];
      const std::uint32_t rel = c.tick - u0;
      const std::uint32_t stop = i + 1 < end ? out.chords[i + 1].tick - u0 : length;
      const std::uint32_t span = std::max<std::uint32_t>(stop - rel, 1);
      const Written* pick = &notes.back();
      for (const Written& w : notes) {
        if (w.length <= span && !(triplet && w.length == 16 && rel % 8 != 0)) {
          pick = &w;
          break;
        }
      }
      c.length = pick->length;
      c.value = pick->value;
      c.dots = pick->dots;
      sextuplet = sextuplet && c.length == 4;
      if (rests && rel + c.length < stop) fill_rests(out.rests, voice, u0, rel + c.length, stop, triplet);
    }
    if (triplet) out.tuplets.push_back(RhythmTuplet{voice, u0, length, static_cast<std::uint8_t>(sextuplet ? 6 : 3)});
    next = end;
  }
  if (in_free) fill_free_beats(out.rests, units, free_from, units.ticks, phase);
}

// Each voice's beats by the coarsest slot their ticks share: none between the beats, straight
// (halves, quarters or eighths of the beat), or triplet; a triplet beat of a long and a short
// note (or a rest and the short one) is a swung pair. A measure swings when half its beats or
// more hold a pair, no other triplet beats outnumber the pairs and no beat is straight: each
// pair's short note moves to the beat's half, where a swung eighth is written.
MeasureFeel read_swing(std::vector<Placed>& placed, const Units& units) {
  std::uint32_t swung = 0;
  std::uint32_t triplets = 0;
  std::uint32_t straight = 0;
  std::vector<bool> swung_beat(units.count, false);
  for (std::uint8_t voice = 0; voice < 2; ++voice) {
    for (std::uint32_t u = 0; u < units.count; ++u) {
      const std::uint32_t u0 = units.start(u);
      if (units.length(u) != kTicksPerBeat) return MeasureFeel::Other;
      std::uint32_t slot = kTicksPerBeat;
      bool pair = true;
      for (const Placed& p : placed) {
        if (p.voice != voice || p.tick < u0 || p.tick >= u0 + kTicksPerBeat) continue;
        const std::uint32_t rel = p.tick - u0;
        pair = pair && (rel == 0 || rel == 16);
        slot = std::gcd(slot, rel);
      }
      if (slot == kTicksPerBeat) continue;
      if (slot == 8 && pair) {
        ++swung;
        swung_beat[u] = true;
      } else if (slot == 8 || slot == 4) {
        ++triplets;
      } else {
        ++straight;  // straight values, or straight and triplet ones mixed in the beat
      }
    }
  }
  if (swung == 0 && straight == 0 && triplets == 0) return MeasureFeel::Plain;
  // A lone pair among plain beats is a triplet figure, not a swung passage.
  const auto pairs = static_cast<std::uint32_t>(std::count(swung_beat.begin(), swung_beat.end(), true));
  if (straight > 0 || 2 * pairs < units.count || triplets > swung) return MeasureFeel::Other;
  // Only a pair's short note moves: the voice's other triplet beats keep their thirds.
  std::vector<bool> pair(2 * units.count, true);
  for (const Placed& p : placed) {
    const std::uint32_t rel = p.tick % kTicksPerBeat;
    if (rel != 0 && rel != 16) pair[p.voice * units.count + std::min(p.tick / kTicksPerBeat, units.count - 1)] = false;
  }
  for (Placed& p : placed) {
    const std::uint32_t u = std::min(p.tick / kTicksPerBeat, units.count - 1);
    if (p.tick % kTicksPerBeat == 16 && pair[p.voice * units.count + u]) p.tick -= 4;
  }
  return MeasureFeel::Swung;
}

}  // namespace

void mark_swing_passages(std::span<MeasureRhythm> measures) {
  bool swinging = false;
  for (MeasureRhythm& m : measures) {
    m.swing_mark = m.feel == MeasureFeel::Swung && !swinging;
    if (m.feel == MeasureFeel::Swung) swinging = true;
    if (m.feel == MeasureFeel::Other) swinging = false;
  }
}

MeasureRhythm measure_rhythm(std::span<const DrumScoreEvent> hits, const RhythmMeter& meter) {
  MeasureRhythm r;
  const double beat = base_core::max_ignoring_nan(meter.beat_ms, 1.0);
  const double tick_ms = beat / kTicksPerBeat;
  const double quarter_beats = score_core::TimeSignature::quarter_beats_per_measure(meter.numerator, meter.denominator);
  const std::uint32_t full = std::max<std::uint32_t>(
      base_core::round_saturating<std::uint32_t>(quarter_beats * kTicksPerBeat), 1);
  r.ticks = meter.ticks != 0 ? meter.ticks : full;
  const bool compound = meter.denominator == 8 && meter.numerator >= 4 && meter.numerator % 3 == 0;
  r.unit = compound ? 36 : kTicksPerBeat;
  Units units{r.ticks, r.unit, (r.ticks + r.unit - 1) / r.unit};
  // A pickup is the end of a bar: rests align as they would in the whole bar.
  const std::uint32_t phase = r.ticks < full ? full - r.ticks : 0;

  // A quantized hit lies on its slot to within the millisecond it was rounded to.
  const double tol = std::min(1.5 / tick_ms, 0.25);
  std::vector<Placed> placed(hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    Placed& p = placed[i];
    const double pos = (static_cast<double>(hits[i].timestamp_ms) - meter.start_ms) / tick_ms;
    p.pos = std::isfinite(pos) ? pos : 0.0;
    p.voice = staff_piece(hits[i].piece).voice;
    const double u = std::floor((p.pos + tol) / static_cast<double>(r.unit));
    p.unit = std::min(units.count - 1, base_core::saturating_cast<std::uint32_t>(std::fmax(u, 0.0)));
    p.index = static_cast<std::uint32_t>(i);
  }
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.voice, a.unit, a.pos, a.index) < std::tie(b.voice, b.unit, b.pos, b.index);
  });

  // Per voice and beat: exact ticks when every hit sits on the straight or on the triplet slots,
  // else the grid's slots.
  for (std::size_t g = 0; g < placed.size();) {
    std::size_t e = g;
    while (e < placed.size() && placed[e].voice == placed[g].voice && placed[e].unit == placed[g].unit) ++e;
    const std::span<Placed> group(placed.data() + g, e - g);
    const std::uint32_t u = placed[g].unit;
    const std::uint32_t u0 = units.start(u);
    const std::uint32_t length = units.length(u);
    const auto slots = unit_slots(length);
    const std::uint32_t last_unit = units.count - 1;
    const std::uint32_t last_tick =
        units.start(last_unit) + units.length(last_unit) -
        fallback_slot(unit_slots(units.length(last_unit)), meter.subdivisions);
    std::uint32_t straight = slots.front();
    for (std::uint32_t s : slots) {
      if (!is_triplet_slot(length, s) && s >= straight_slot(meter.subdivisions)) straight = s;
    }
    const std::uint32_t triplet = triplet_slot(meter.subdivisions);
    if (on_slots(group, u0, length, straight, tol)) {
      snap_group(group, units, u, straight, units.ticks - 1);
    } else if (length == kTicksPerBeat && on_slots(group, u0, length, triplet, tol)) {
      snap_group(group, units, u, triplet, units.ticks - 1);
    } else {
      const std::uint32_t own = fallback_slot(slots, meter.subdivisions);
      const std::uint32_t other = other_kind_slot(meter.subdivisions);
      const bool take_other = length == kTicksPerBeat && fits_other_kind(group, u0, own, other);
      snap_group(group, units, u, take_other ? other : own, last_tick);
    }
    g = e;
  }
  if (r.unit == kTicksPerBeat) r.feel = read_swing(placed, units);
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.voice, a.tick, a.index) < std::tie(b.voice, b.tick, b.index);
  });

  for (std::uint8_t voice = 0; voice < 2; ++voice) {
    std::vector<RhythmChord> chords;
    for (const Placed& p : placed) {
      if (p.voice != voice) continue;
      if (chords.empty() || chords.back().tick != p.tick) {
        chords.push_back(RhythmChord{});
        chords.back().voice = voice;
        chords.back().tick = p.tick;
      }
      chords.back().hits.push_back(p.index);
    }
    // A measure of feet alone leaves the hands' voice unwritten.
    if (!chords.empty()) spell_voice(VoiceSpelling{chords, r.rests, r.tuplets}, voice, units, phase);
    for (auto& c : chords) r.chords.push_back(std::move(c));
  }
  if (r.chords.empty()) r.rests = {RhythmRest{0, 0, r.ticks, 0, 0, true}};
  return r;
}

std::vector<float> unit_min_spaces(const MeasureRhythm& rhythm, std::span<const DrumScoreEvent> hits) {
  // What an onset takes beside its centre, in staff spaces, to the left and to the right.
  struct Element {
    std::uint32_t tick;
    float left = kHalfHead;
    float right = kHalfHead;
    bool accent = false;
  };
  const std::uint32_t unit = std::max<std::uint32_t>(rhythm.unit, 1);
  const std::uint32_t count = (rhythm.ticks + unit - 1) / unit;
  const auto length = [&](std::uint32_t u) { return std::min(unit, rhythm.ticks - u * unit); };
  std::vector<float> need(count, 0.0f);
  // An empty beat still takes the room of a rest.
  for (std::uint32_t u = 0; u < count; ++u) need[u] = 1.5f * static_cast<float>(length(u)) / kTicksPerBeat;
  // A tuplet's number stands over its beat with a gap each side.
  for (const RhythmTuplet& t : rhythm.tuplets) {
    const std::uint32_t u = std::min(t.tick / unit, count - 1);
    need[u] = std::max(need[u], kTupletNumber + 2.0f * kClearance);
  }
  for (std::uint8_t voice = 0; voice < 2; ++voice) {
    std::vector<Element> elements;
    for (std::size_t i = 0; i < rhythm.chords.size(); ++i) {
      const RhythmChord& c = rhythm.chords[i];
      if (c.voice != voice) continue;
      Element el{c.tick};
      bool ghost = false;
      std::vector<std::int8_t> positions;
      for (std::uint32_t h : c.hits) {
        if (h >= hits.size()) continue;
        ghost = ghost || hits[h].articulation == DrumArticulation::Ghost;
        el.accent = el.accent || hits[h].articulation == DrumArticulation::Accent;
        positions.push_back(staff_piece(hits[h].piece).position);
      }
      std::sort(positions.begin(), positions.end());
      bool second = false;
      for (std::size_t k = 1; k < positions.size(); ++k) second = second || positions[k] == positions[k - 1] + 1;
      // A flag is drawn where no other short note of the voice shares the beat's beam.
      bool flagged = c.flags() > 0;
      for (std::size_t j = 0; flagged && j < rhythm.chords.size(); ++j) {
        const RhythmChord& o = rhythm.chords[j];
        flagged = !(j != i && o.voice == voice && o.flags() > 0 && o.tick / unit == c.tick / unit);
      }
      if (ghost) {
        el.left = std::max(el.left, kParenthesisReach);
        el.right = std::max(el.right, kParenthesisReach);
      }
      if (c.dots > 0) el.right = std::max(el.right, kDotReach + 0.5f * static_cast<float>(c.dots - 1));
      // The head of a second stands beside the chord: right of an upward stem, left of a downward.
      if (second) (voice == 0 ? el.right : el.left) = std::max(voice == 0 ? el.right : el.left, 3.0f * kHalfHead);
      // An upward stem's flag leaves the head's right side; a downward one's stays under the head.
      if (flagged && voice == 0) el.right = std::max(el.right, kFlagReach);
      elements.push_back(el);
    }
    for (const RhythmRest& x : rhythm.rests) {
      if (x.voice != voice || x.whole_measure) continue;
      Element el{x.tick, kHalfRest, kHalfRest};
      if (x.dots > 0) el.right = kDotReach;
      elements.push_back(el);
    }
    std::sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) { return a.tick < b.tick; });
    for (std::size_t i = 1; i < elements.size(); ++i) {
      const Element& a = elements[i - 1];
      const Element& b = elements[i];
      const std::uint32_t u = std::min(a.tick / unit, count - 1);
      const std::uint32_t from = a.tick - u * unit;
      // A gap into a later beat is this beat's to keep: the next one may begin with it.
      const std::uint32_t to = std::min(b.tick - u * unit, length(u));
      if (to <= from) continue;
      float spacing = a.right + b.left + kClearance;
      if (a.accent && b.accent) spacing = std::max(spacing, kAccentWidth + kClearance);
      need[u] = std::max(need[u], spacing * static_cast<float>(length(u)) / static_cast<float>(to - from));
    }
  }
  return need;
}

float min_content_spaces(const MeasureRhythm& rhythm, std::span<const DrumScoreEvent> hits) {
  float sum = 0.0f;
  for (float w : unit_min_spaces(rhythm, hits)) sum += w;
  return sum;
}

std::vector<float> unit_widths(const MeasureRhythm& rhythm, std::span<const float> narrowest, float content) {
  const std::uint32_t unit = std::max<std::uint32_t>(rhythm.unit, 1);
  const std::size_t count = (rhythm.ticks + unit - 1) / unit;
  const auto length = [&](std::size_t u) {
    return static_cast<float>(std::min<std::uint32_t>(unit, rhythm.ticks - static_cast<std::uint32_t>(u) * unit));
  };
  const auto least = [&](std::size_t u) { return u < narrowest.size() ? narrowest[u] : 0.0f; };
  std::vector<float> w(count, 0.0f);
  std::vector<bool> fixed(count, false);
  float total = 0.0f;
  for (std::size_t u = 0; u < count; ++u) total += least(u);
  if (total >= content && total > 0.0f) {
    for (std::size_t u = 0; u < count; ++u) w[u] = least(u) * content / total;
    return w;
  }
  for (bool changed = true; changed;) {
    changed = false;
    float free_ticks = 0.0f;
    float free_width = content;
    for (std::size_t u = 0; u < count; ++u) {
      if (fixed[u]) {
        free_width -= w[u];
      } else {
        free_ticks += length(u);
      }
    }
    if (free_ticks <= 0.0f) break;
    for (std::size_t u = 0; u < count; ++u) {
      if (fixed[u]) continue;
      w[u] = free_width * length(u) / free_ticks;
      if (w[u] < least(u)) {
        w[u] = least(u);
        fixed[u] = true;
        changed = true;
      }
    }
  }
  return w;
}

}  // namespace tolvane_engine
