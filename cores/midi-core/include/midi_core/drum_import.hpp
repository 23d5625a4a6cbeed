#pragma once
// General MIDI drum files to drum scores.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"
#include "midi_core/midi_error.hpp"
#include "midi_core/smf.hpp"
#include "midi_core/tempo_map.hpp"
#include "score_core/drum_score.hpp"

namespace midi_core {

struct MidiNote {
  double start_s = 0.0;
  double duration_s = 0.0;
  std::uint8_t key = 0;
  std::uint8_t velocity = 0;
};

struct MidiTrack {
  std::vector<MidiNote> notes;         // by start, then key
  std::optional<std::uint8_t> channel;  // none for a track without notes
  bool drum_channel = false;            // channel index 9
};

struct ParsedMidi {
  std::vector<MidiTrack> tracks;
  // Tempo and meter at bar 1: the file's start, or the end of a short first measure (a pickup).
  double initial_bpm = 120.0;
  std::uint8_t numerator = 4;
  std::uint8_t denominator = 4;
  double bar_one_s = 0.0;
};

// The drum notes of a Standard MIDI File as a normalized score.
base_core::expected<score_core::DrumScore, MidiError> midi_to_drum_score(std::span<const std::uint8_t> bytes,
                                                                        std::string title);
// Notes per track and channel, initial tempo and meter; the error is an Import one.
base_core::expected<ParsedMidi, MidiError> parse_midi_file(std::span<const std::uint8_t> bytes);
// The notes of one SMF track, one entry per sounding channel.
std::vector<MidiTrack> extract_track_notes(std::span<const SmfEvent> events, const TempoMap& tempo_map);
// Kit piece and articulation of a GM percussion key; none for keys we do not import.
std::optional<std::pair<score_core::DrumKitPiece, score_core::DrumArticulation>> gm_note_to_piece(std::uint8_t note);
// round(max(seconds, 0) × 1000), saturated; NaN gives 0.
std::uint64_t seconds_to_ms(double seconds);

}  // namespace midi_core
