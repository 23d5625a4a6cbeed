/*
 * Turns the enumerations into their JSON strings and back, and chooses a MIDI note for a hit. Both
 * directions use the enumerator's value as the table index, so the tables and enumerators must
 * keep the same order.
 */
#include "score_core/drum_kinds.hpp"

#include <cstddef>

namespace score_core {
namespace {

// Scans the table and casts the matching index to the enumeration; text that matches no entry,
// empty text included, gives nullopt.
template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

// The index is not checked here, so the value must pass is_valid first.
std::string_view to_string(DrumKitPiece piece) { return kPieceNames[static_cast<std::size_t>(piece)]; }
std::string_view to_string(DrumArticulation articulation) {
  return kArticulationNames[static_cast<std::size_t>(articulation)];
}
std::string_view to_string(DrumEventSource source) { return kSourceNames[static_cast<std::size_t>(source)]; }

std::optional<DrumKitPiece> piece_from_string(std::string_view text) {
  return find_name<DrumKitPiece>(kPieceNames, text);
}
std::optional<DrumArticulation> articulation_from_string(std::string_view text) {
  return find_name<DrumArticulation>(kArticulationNames, text);
}
std::optional<DrumEventSource> source_from_string(std::string_view text) {
  return find_name<DrumEventSource>(kSourceNames, text);
}

std::uint8_t general_midi_note(DrumKitPiece piece, DrumArticulation articulation) {
  switch (piece) {
    case DrumKitPiece::Kick: return 36;
    case DrumKitPiece::Snare:
      // Rimshot and side stick share a note, so the note alone cannot tell them apart.
      return (articulation == DrumArticulation::Rimshot || articulation == DrumArticulation::SideStick) ? 37 : 38;
    case DrumKitPiece::ClosedHat: return 42;
    case DrumKitPiece::OpenHat: return 46;
    case DrumKitPiece::PedalHat: return 44;
    case DrumKitPiece::Ride: return articulation == DrumArticulation::Bell ? 53 : 51;
    case DrumKitPiece::Crash: return 49;
    case DrumKitPiece::LowTom: return 45;
    case DrumKitPiece::MidTom: return 47;
    case DrumKitPiece::HighTom: return 50;
  }
  // Reached only by a byte that names no piece.
  return 36;
}

}  // namespace score_core
