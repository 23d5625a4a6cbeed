#pragma once
// The three one-byte enumerations of a hit and their JSON strings.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace score_core {

// The numeric values are the sort order of hits and the index of per-piece tables.
enum class DrumKitPiece : std::uint8_t {
  Kick = 0, Snare, ClosedHat, OpenHat, PedalHat, Ride, Crash, LowTom, MidTom, HighTom,
};
enum class DrumArticulation : std::uint8_t { Normal = 0, Ghost, Accent, Rimshot, SideStick, Bell, Choke };
enum class DrumEventSource : std::uint8_t { Audio = 0, DrumStem, Midi, Internal, Manual };

// JSON strings in value order (index = numeric value).
inline constexpr std::array<std::string_view, 10> kPieceNames = {
    "kick", "snare", "closed_hat", "open_hat", "pedal_hat", "ride", "crash", "low_tom", "mid_tom", "high_tom"};
inline constexpr std::array<std::string_view, 7> kArticulationNames = {
    "normal", "ghost", "accent", "rimshot", "side_stick", "bell", "choke"};
inline constexpr std::array<std::string_view, 5> kSourceNames = {"audio", "drum_stem", "midi", "internal", "manual"};

inline constexpr std::size_t kPieceCount = kPieceNames.size();
inline constexpr std::size_t kArticulationCount = kArticulationNames.size();

// The hi-hat's three pieces: closed, open and pedal.
constexpr bool is_hat(DrumKitPiece piece) {
  return piece == DrumKitPiece::ClosedHat || piece == DrumKitPiece::OpenHat || piece == DrumKitPiece::PedalHat;
}
// The three toms: low, mid and high.
constexpr bool is_tom(DrumKitPiece piece) {
  return piece == DrumKitPiece::LowTom || piece == DrumKitPiece::MidTom || piece == DrumKitPiece::HighTom;
}

// The enums hold any byte (their underlying type is fixed), so values from outside are checked.
constexpr bool is_valid(DrumKitPiece piece) { return static_cast<std::size_t>(piece) < kPieceCount; }
constexpr bool is_valid(DrumArticulation articulation) {
  return static_cast<std::size_t>(articulation) < kArticulationCount;
}

std::string_view to_string(DrumKitPiece piece);
std::string_view to_string(DrumArticulation articulation);
std::string_view to_string(DrumEventSource source);

// Exact (case-sensitive) matches of the JSON strings.
std::optional<DrumKitPiece> piece_from_string(std::string_view text);
std::optional<DrumArticulation> articulation_from_string(std::string_view text);
std::optional<DrumEventSource> source_from_string(std::string_view text);

// The General MIDI percussion note of a piece struck with an articulation.
std::uint8_t general_midi_note(DrumKitPiece piece, DrumArticulation articulation);

}  // namespace score_core
