/*
 * Converts the absolute ticks of drum events to the delta times a MIDI track stores, with a tempo
 * event ahead of them and an end-of-track event behind.
 */
#pragma once
// A single-track Standard MIDI File of drum events already in play order, for the benchmarks'
// rendered grooves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "midi_core/smf.hpp"

struct TimedDrumEvent {
  std::uint32_t tick;  // at 480 per quarter
  midi_core::SmfEvent e;
};

inline std::vector<std::uint8_t> drum_track_smf(std::vector<TimedDrumEvent>& timed, double bpm,
                                                std::uint32_t end_tick) {
  using namespace midi_core;
  SmfTrack track;
  SmfEvent tempo;
  tempo.kind = SmfEventKind::Tempo;
  // Microseconds per quarter note: 120 BPM gives 500,000.
  tempo.value = static_cast<std::uint32_t>(std::lround(60'000'000.0 / bpm));
  track.push_back(tempo);
  std::uint32_t previous = 0;
  for (auto& t : timed) {
    // Unsigned, so a tick below the previous one would wrap to a huge delta. The result is written
    // into the caller's own events.
    t.e.delta = t.tick - previous;
    previous = t.tick;
    track.push_back(t.e);
  }
  SmfEvent end;
  end.kind = SmfEventKind::EndOfTrack;
  // Clamped so that a last event past end_tick gives delta 0 instead of wrapping.
  end.delta = end_tick - std::min(previous, end_tick);
  track.push_back(end);
  const SmfHeader header{SmfFormat::SingleTrack, SmfTiming{false, 480, SmpteFps::Fps24, 0}};
  return encode_smf(header, std::span<const SmfTrack>(&track, 1)).value();
}
