/*
 * Turns the drum hits of one measure into staff positions and joins the hands voice into beams.
 * Hits are selected by time, each gets a placement with a provisional stem, and compute_beams then
 * groups the placements by beat and overwrites the stem ends of those it joins. Placements point
 * into the caller's score events, which must outlive them.
 */
#include "engrave_core/beams.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base_core/numeric.hpp"

namespace engrave_core {

using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

// With lines at 0, 8, 16, 24 and 32, the snare sits on the middle line and the pedal hi-hat one
// space below the staff. Closed and open hi-hat share a height, so position alone does not tell
// them apart.
float notehead_offset(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::Kick: return 4.0f;
    case DrumKitPiece::Snare: return 16.0f;
    case DrumKitPiece::ClosedHat: return 38.0f;
    case DrumKitPiece::OpenHat: return 38.0f;
    case DrumKitPiece::PedalHat: return -8.0f;
    case DrumKitPiece::Ride: return 42.0f;
    case DrumKitPiece::Crash: return 46.0f;
    case DrumKitPiece::LowTom: return 8.0f;
    case DrumKitPiece::MidTom: return 22.0f;
    case DrumKitPiece::HighTom: return 28.0f;
  }
  return 16.0f;
}

bool is_feet_voice(DrumKitPiece piece) { return piece == DrumKitPiece::Kick || piece == DrumKitPiece::PedalHat; }

namespace pdf {
std::vector<const DrumScoreEvent*> collect_events_in_window(std::span<const DrumScoreEvent> events, double start_ms,
                                                            double end_ms) {
  // The score is normalized, so times ascend: a sheet of many measures must not rescan every hit
  // for every measure.
  auto time_of = [](const DrumScoreEvent& e) { return static_cast<double>(e.timestamp_ms); };
  const auto first = std::partition_point(events.begin(), events.end(),
                                          [&](const DrumScoreEvent& e) { return time_of(e) < start_ms; });
  // Searching from first keeps last from preceding it, so a window whose end is not after its
  // start gives an empty list. With hits at 0, 500 and 1000, the window 500 to 1000 holds only the
  // one at 500.
  const auto last =
      std::partition_point(first, events.end(), [&](const DrumScoreEvent& e) { return time_of(e) < end_ms; });
  std::vector<const DrumScoreEvent*> out;
  out.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it) out.push_back(&*it);
  return out;
}
}  // namespace pdf

std::vector<NoteheadPlacement> collect_notehead_positions(std::span<const DrumScoreEvent* const> window,
                                                          double measure_start_ms, double measure_duration_ms,
                                                          float content_x, float content_width,
                                                          float staff_bottom_y) {
  std::vector<NoteheadPlacement> out;
  out.reserve(window.size());
  for (const DrumScoreEvent* e : window) {
    double f = (static_cast<double>(e->timestamp_ms) - measure_start_ms) / measure_duration_ms;
    if (!(f >= 0.0)) f = 0.0;  // also NaN from a zero duration
    // Keeps a late hit left of the content's right edge. A hit 500 ms into a 2000 ms measure has f
    // = 0.25, which is 50 points into a width of 200.
    if (f > 0.999999) f = 0.999999;
    NoteheadPlacement p;
    p.event = e;
    p.x = content_x + static_cast<float>(f) * content_width;
    p.y = staff_bottom_y + notehead_offset(e->piece);
    p.stem_down = is_feet_voice(e->piece);
    // Length for an unbeamed note; compute_beams replaces it for beamed ones.
    p.stem_end = p.stem_down ? p.y - 27.0f : p.y + 29.0f;
    out.push_back(p);
  }
  return out;
}

// The onsets must ascend, because the unsigned subtraction would wrap to a huge gap otherwise.
double min_onset_gap(std::span<const std::uint64_t> onsets) {
  double gap = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < onsets.size(); ++i) {
    gap = std::min(gap, static_cast<double>(onsets[i] - onsets[i - 1]));
  }
  return gap;
}

std::vector<BeamSpan> compute_beams(std::vector<NoteheadPlacement>& placements, double measure_start_ms,
                                    double beat_ms) {
  // The ordered map makes the spans come out in beat order.
  std::map<std::uint64_t, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    if (placements[i].stem_down) continue;
    const double beats = (static_cast<double>(placements[i].event->timestamp_ms) - measure_start_ms) / beat_ms;
    // With a beat of 500 ms, hits at 0 and 250 fall in beat 0 and one at 500 in beat 1. A hit
    // before the measure counts as beat 0, and so does a NaN, since fmax then returns the 0.
    groups[base_core::saturating_cast<std::uint64_t>(std::floor(std::fmax(beats, 0.0)))].push_back(i);
  }
  std::vector<BeamSpan> spans;
  for (auto& [beat, members] : groups) {
    // Ascending time puts the notes of a chord side by side, which the duplicate check below and
    // min_onset_gap rely on.
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      const DrumScoreEvent& ea = *placements[a].event;
      const DrumScoreEvent& eb = *placements[b].event;
      if (ea.timestamp_ms != eb.timestamp_ms) return ea.timestamp_ms < eb.timestamp_ms;
      return ea.piece < eb.piece;
    });
    std::vector<std::uint64_t> onsets;
    for (std::size_t m : members) {
      const std::uint64_t t = placements[m].event->timestamp_ms;
      if (onsets.empty() || onsets.back() != t) onsets.push_back(t);
    }
    // A chord alone has one onset and keeps its separate stems.
    if (onsets.size() < 2) continue;
    float lo = placements[members.front()].x;
    float hi = lo;
    float top_y = placements[members.front()].y;
    for (std::size_t m : members) {
      lo = std::min(lo, placements[m].x);
      hi = std::max(hi, placements[m].x);
      top_y = std::max(top_y, placements[m].y);
    }
    if (hi - lo < 2.0f) continue;
    // The beam is level and clears the highest head: a snare at 16 with a hi-hat at 38 puts it at
    // 69, so the snare's stem is 53 long.
    const float beam_y = top_y + 31.0f;
    for (std::size_t m : members) {
      placements[m].stem_end = beam_y;
      placements[m].beamed = true;
    }
    // For a 500 ms beat the limit is 150 ms: a gap of 125 gives two beams, one of 250 a single
    // beam. The smallest gap decides for the whole group.
    const std::uint8_t count = min_onset_gap(onsets) <= 0.3 * beat_ms ? 2 : 1;
    spans.push_back(BeamSpan{lo + 4.0f, hi + 4.0f, beam_y, count});
  }
  return spans;
}

}  // namespace engrave_core
