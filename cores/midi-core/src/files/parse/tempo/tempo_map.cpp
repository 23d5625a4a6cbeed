/*
 * Builds the tempo segments once, each carrying the seconds elapsed at its start, so a lookup
 * needs only one segment. Events must come sorted, as the tick differences are unsigned.
 */
#include "midi_core/tempo_map.hpp"

#include <algorithm>

namespace midi_core {

TempoMap build_tempo_map(std::span<const std::pair<std::uint64_t, std::uint32_t>> tempo_events,
                         std::uint16_t ticks_per_beat) {
  const double tpb = static_cast<double>(ticks_per_beat);
  TempoMap map;
  // Half a second per quarter. With 480 ticks and a tempo of 1,000,000 at tick 960, the next
  // segment starts at 1.0 s and tick 1440 falls at 2.0 s.
  map.segments.push_back(TempoSegment{0, 0.0, 0.5 / tpb});
  for (const auto& [tick, micros] : tempo_events) {
    const double spt = static_cast<double>(micros) / 1'000'000.0 / tpb;
    TempoSegment& last = map.segments.back();
    // Replacing keeps start ticks strictly increasing, and lets an event at tick 0 override the
    // default.
    if (tick == last.start_tick) {
      last.seconds_per_tick = spt;
    } else {
      const double start = last.start_seconds + static_cast<double>(tick - last.start_tick) * last.seconds_per_tick;
      map.segments.push_back(TempoSegment{tick, start, spt});
    }
  }
  return map;
}

double TempoMap::seconds_at(double tick) const {
  // Finds the first segment past the tick; the one before it applies, so a tick on a boundary
  // belongs to the new tempo.
  auto it = std::upper_bound(segments.begin(), segments.end(), tick,
                             [](double t, const TempoSegment& s) { return t < static_cast<double>(s.start_tick); });
  const TempoSegment& s = it == segments.begin() ? segments.front() : *(it - 1);
  return (tick - static_cast<double>(s.start_tick)) * s.seconds_per_tick + s.start_seconds;
}

}  // namespace midi_core
