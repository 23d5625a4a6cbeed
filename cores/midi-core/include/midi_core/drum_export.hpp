#pragma once
// Drum scores to General MIDI files (format 1, 480 ticks per quarter, drums on channel 10).
#include <cstdint>
#include <vector>

#include "base_core/expected.hpp"
#include "midi_core/midi_error.hpp"
#include "midi_core/smf.hpp"
#include "score_core/drum_score.hpp"

namespace midi_core {

inline constexpr std::uint16_t kExportTicksPerBeat = 480;

// The file's bytes. Its first tick is a bar line of the score: a short first measure leads to
// bar 1 when a hit comes more than half a sixteenth before it (the chart's pickup bar); without
// one the file opens on the bar line before bar 1, or on bar 1 itself.
base_core::expected<std::vector<std::uint8_t>, MidiError> export_drum_midi(const score_core::DrumScore& score);
// A position in ms at a tempo as a tick of 480 per quarter.
base_core::expected<std::uint32_t, MidiError> ms_to_ticks(std::uint64_t ms, float tempo_bpm);
// Appends the event at `tick`, bridging gaps beyond the largest SMF delta with empty text events.
void push_delta_event(SmfTrack& track, std::uint64_t previous_tick, std::uint64_t tick, SmfEvent event);

}  // namespace midi_core
