#pragma once
// Piecewise-constant tick-to-seconds map of a metrical MIDI file.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace midi_core {

struct TempoSegment {
  std::uint64_t start_tick = 0;
  double start_seconds = 0.0;
  double seconds_per_tick = 0.0;
};

struct TempoMap {
  std::vector<TempoSegment> segments;  // strictly increasing start ticks, never empty
  // Seconds from the file start at a (fractional) tick.
  double seconds_at(double tick) const;
};

// 120 BPM until the first tempo event; events are (tick, microseconds per quarter) sorted by tick.
TempoMap build_tempo_map(std::span<const std::pair<std::uint64_t, std::uint32_t>> tempo_events,
                         std::uint16_t ticks_per_beat);

}  // namespace midi_core
