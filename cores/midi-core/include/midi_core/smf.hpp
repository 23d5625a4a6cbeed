#pragma once
// Our own small Standard MIDI File reader and writer (chunks, variable-length deltas, events).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base_core/application_limits.hpp"
#include "base_core/expected.hpp"

namespace midi_core {

enum class SmfFormat : std::uint8_t { SingleTrack = 0, Parallel = 1, Sequential = 2 };
enum class SmpteFps : std::uint8_t { Fps24, Fps25, Fps29, Fps30 };

struct SmfTiming {
  bool smpte = false;
  std::uint16_t ticks_per_beat = 480;  // metrical timing
  SmpteFps fps = SmpteFps::Fps24;      // SMPTE timing
  std::uint8_t subframes = 0;
};

struct SmfHeader {
  SmfFormat format = SmfFormat::Parallel;
  SmfTiming timing;
};

enum class SmfEventKind : std::uint8_t {
  NoteOff,
  NoteOn,
  OtherChannel,   // aftertouch, controllers, programs, pitch bend; data[0] = status high nibble
  Tempo,          // value = microseconds per quarter note
  TimeSignature,  // data = numerator, denominator power, clocks per click, 32nds per quarter
  TrackName,      // text
  Text,           // text
  EndOfTrack,
  OtherMeta,
  SysEx,
};

struct SmfEvent {
  std::uint32_t delta = 0;
  SmfEventKind kind = SmfEventKind::OtherMeta;
  std::uint8_t channel = 0;
  std::uint8_t key = 0;
  std::uint8_t velocity = 0;
  std::uint32_t value = 0;
  std::uint8_t data[4] = {0, 0, 0, 0};
  std::string text;
};

using SmfTrack = std::vector<SmfEvent>;

struct SmfFile {
  SmfHeader header;
  std::vector<SmfTrack> tracks;
};

struct SmfError {
  enum class Kind : std::uint8_t { Invalid, Malformed };
  Kind kind = Kind::Malformed;
  std::string detail;
  bool in_track_events = false;  // the fault lies among a track's events, past its chunk header
};
// "invalid midi: {}" or "malformed midi: {}".
std::string to_string(const SmfError& error);

// Parses a whole file; memory stays proportional to the input's size, and a file of more than
// kMaxSmfEvents events is refused as soon as it passes them.
base_core::expected<SmfFile, SmfError> parse_smf(std::span<const std::uint8_t> bytes);
// Encodes a header and its tracks; an event that cannot be written gives an error text.
base_core::expected<std::vector<std::uint8_t>, std::string> encode_smf(const SmfHeader& header,
                                                                      std::span<const SmfTrack> tracks);

inline constexpr std::uint32_t kMaxSmfDelta = 0x0FFFFFFF;
// Events one file may hold: a note-on and a note-off for each drum hit a score may have, and
// room for controllers and meta events besides.
inline constexpr std::uint64_t kMaxSmfEvents = 5 * base_core::kApplicationLimits.max_score_events;

}  // namespace midi_core
