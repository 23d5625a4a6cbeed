#pragma once
#include <string>

namespace midi_core {

// What is wrong with an imported file, where the importer's user is told by it: the details'
// texts may be reworded, these stay.
enum class MidiFault : unsigned char {
  None,
  Damaged,        // a track's events break off or hold bytes where others belong
  TimedInFrames,  // SMPTE timecode instead of ticks per beat
};

struct MidiError {
  enum class Kind : unsigned char { Import, Export };
  Kind kind;
  std::string detail;
  MidiFault fault = MidiFault::None;
};
// "MIDI drum import failed: {}" or "drum score export failed: {}".
std::string to_string(const MidiError& error);

}  // namespace midi_core
