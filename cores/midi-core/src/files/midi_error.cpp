/*
 * Puts a prefix naming the failed direction before the error's own detail.
 */
#include "midi_core/midi_error.hpp"

namespace midi_core {

std::string to_string(const MidiError& error) {
  return (error.kind == MidiError::Kind::Import ? "MIDI drum import failed: " : "drum score export failed: ") +
         error.detail;
}

}  // namespace midi_core
