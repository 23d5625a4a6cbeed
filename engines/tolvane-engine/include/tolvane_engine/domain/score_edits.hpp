#pragma once
// In-place edits of a score's hits; each reports what it changed so the caller knows whether to
// record an undo step. A selection is a list of hit ids; unknown ids are ignored.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/expected.hpp"
#include "score_core/drum_score.hpp"

namespace tolvane_engine {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;

struct QuantizationGrid {
  std::string_view label;
  std::uint8_t subdivisions;
};
// Grid index → label and subdivisions per beat.
inline constexpr std::array<QuantizationGrid, 6> kQuantizationGrids = {{
    {"1/4", 1}, {"1/8", 2}, {"1/8T", 3}, {"1/16", 4}, {"1/16T", 6}, {"1/32", 8},
}};

// Grid index of a stored label: white space trimmed, "1/8t" and "1/16t" also accepted, anything
// else "1/16".
std::size_t grid_index_for_label(std::string_view label);

// Staff lanes, top of the staff first.
inline constexpr std::array<DrumKitPiece, 10> kStaffLaneOrder = {
    DrumKitPiece::Crash,  DrumKitPiece::OpenHat, DrumKitPiece::ClosedHat, DrumKitPiece::Ride,
    DrumKitPiece::HighTom, DrumKitPiece::MidTom, DrumKitPiece::Snare,     DrumKitPiece::LowTom,
    DrumKitPiece::Kick,   DrumKitPiece::PedalHat};

using Selection = std::span<const std::string>;

// Removes every selected hit; returns how many went. Always normalizes.
std::uint64_t remove_events(DrumScore& score, Selection selection);
// Removes the hits of the chart's measure `index` (0: the pickup bar when there is one, else bar 1),
// a hit up to lead_ms before a bar line counting in the bar after it; returns how many went.
// Always normalizes.
std::uint64_t clear_measure(DrumScore& score, std::uint64_t index, double lead_ms = 0.0);
// Appends copies of the selected hits `offset_ms` later with ids "<prefix>-<position>"; returns them.
std::vector<std::string> duplicate_events(DrumScore& score, Selection selection, std::uint64_t offset_ms,
                                          std::string_view prefix);
// Gives every selected hit the piece; true when one changed.
bool set_piece(DrumScore& score, Selection selection, DrumKitPiece piece);
// Moves the selected hits by delta ms (stopping at 0); true when one moved.
bool nudge_events(DrumScore& score, Selection selection, std::int64_t delta_ms);
// Moves the selected hits `steps` staff lanes up (negative: down), clamped; true when one changed.
bool shift_pieces(DrumScore& score, Selection selection, std::int32_t steps);
// Sets the velocity (limited to 1..127); true when one changed.
bool set_hit_velocity(DrumScore& score, Selection selection, std::uint8_t velocity);
// Sets the articulation, lifting accents and softening ghosts; true when one changed.
bool set_hit_articulation(DrumScore& score, Selection selection, DrumArticulation articulation);
// Gives the score a tempo and a meter and, when given, where bar 1 begins (a time as the score
// reads it before the change). With `keep_place_in_bar` the hits, bar 1 and the duration (at
// least 1 s) move with the tempo so each keeps its place in the bar, as a score without audio
// wants; with audio they keep their times. Normalizes; true when anything changed.
bool set_tempo_and_meter(DrumScore& score, float tempo_bpm, score_core::TimeSignature meter,
                         std::optional<std::uint64_t> bar_one_ms, bool keep_place_in_bar);
// The score quantized on the grid of `grid_index`, or the error text to show.
base_core::expected<DrumScore, std::string> quantize_score_to_grid(const DrumScore& score, std::size_t grid_index,
                                                                    float strength);
// Appends a manual hit (velocity 1..127, at least 40 ms) and normalizes; returns its id.
std::string add_manual_hit(DrumScore& score, std::string id, std::uint64_t timestamp_ms, DrumKitPiece piece,
                           DrumArticulation articulation, std::uint8_t velocity, std::uint64_t duration_ms);

// Id helpers for the shell's running counter. Both advance `counter` until the new ids are free.
// "hit-n" that no hit carries.
std::string fresh_hit_id(const DrumScore& score, std::uint64_t& counter);
// "dup-n" such that neither it nor any "dup-n-i" that duplicating `selection` would make is a hit's id.
std::string fresh_duplicate_prefix(const DrumScore& score, Selection selection, std::uint64_t& counter);
// One step of the grid: max(round(beat ÷ subdivisions), 40) ms; grid indexes past the table use 1/16.
std::uint64_t duplicate_offset_ms(const DrumScore& score, std::size_t grid_index);

}  // namespace tolvane_engine
