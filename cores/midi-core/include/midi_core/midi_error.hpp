#pragma once
#include <string>

namespace midi_core {

struct MidiError {
  enum class Kind : unsigned char { Import, Export };
  Kind kind;
  std::string detail;
};
// "MIDI drum import failed: {}" or "drum score export failed: {}".
std::string to_string(const MidiError& error);

}  // namespace midi_core
