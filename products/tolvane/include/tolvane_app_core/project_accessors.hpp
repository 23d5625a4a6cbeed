#pragma once
// Read-and-derive helpers on the open project that the shell and the views share.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "score_core/drum_kinds.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_app_core/quantize_grid.hpp"
#include "tolvane_engine/domain/project_state.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_app_core {

using tolvane_engine::LoopRegion;
using tolvane_engine::ProjectState;

// The larger of the score's duration and the audio's.
std::uint64_t project_duration_ms(const ProjectState& project);
// A score or audio facts.
bool has_document(const ProjectState& project);
// The score title when not blank, else the source name, else "Untitled Groove".
std::string display_title(const ProjectState& project);

struct BarBeat {
  std::uint64_t bar = 1;  // from 1 at the score's bar 1; 0 before it (the pickup bar)
  double beat = 1.0;      // from 1
  std::uint32_t beats_per_bar = 4;
  bool operator==(const BarBeat&) const = default;
};
// The bar and beat of a time. Before bar 1 every time is in bar 0, its beat counted in the bar
// that ends on bar 1 or on a bar line counted back from it (what the click plays there).
BarBeat bar_beat_at(const ProjectState& project, std::uint64_t time_ms);
// Half a slot of the project's grid: a hit that much before a bar line is charted as that bar's
// downbeat, so bar counts and clearing a bar agree with the chart. 0 without a score.
double downbeat_lead_ms(const ProjectState& project);
// The bars the chart holds, as the score view and the sheet lay them out: the pickup bar, then bar
// 1 to the last bar that holds a hit (the duration's bars without hits), so the audio's silent
// tail adds none. 0 without a score.
std::uint64_t charted_bar_count(const ProjectState& project);
// Distinct pieces of hits at t with t <= end and end - t <= window, in event order.
std::vector<score_core::DrumKitPiece> pieces_hit_in_window(const ProjectState& project, std::uint64_t end_ms,
                                               std::uint64_t window_ms);
// The first mixer stem with id "drums".
const tolvane_engine::MixerStemState* drum_stem(const ProjectState& project);

// "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"; "1/16" past the table.
std::string_view grid_label(QuantizeGrid grid);
// The grid a label names; 1/16 for one it does not.
QuantizeGrid parse_grid_label(std::string_view label);
QuantizeGrid grid_index(const tolvane_engine::AnalysisOptions& options);
void set_grid(tolvane_engine::AnalysisOptions& options, QuantizeGrid grid);
// The grid's row in the engine's grid table, which the engine's grid functions take.
constexpr std::size_t grid_table_index(QuantizeGrid grid) { return static_cast<std::size_t>(grid); }
// The inspector's nudge step: max(10, round(beat ÷ grid subdivisions)) ms.
std::uint64_t nudge_step_ms(const ProjectState& project);

// The bar a time is in and the next one, on the chart's bar lines (those before bar 1 counted back
// from it); a bar that would start before 0 starts there.
LoopRegion two_bars_at(const score_core::DrumScore& score, std::uint64_t time_ms);
// Both ends limited to the length (at least 1), put in order; dropped unless longer than 50 ms.
std::optional<LoopRegion> fit_loop_to_length(const std::optional<LoopRegion>& region, std::uint64_t length_ms);
// After a transcription with a "drums" track: the separated drums muted, the accompaniment
// heard, and the synthesized drums played over it (or alone for an isolated stem).
void apply_practice_mix(std::vector<tolvane_engine::StemTrack>& stems, ProjectState& project);
// ASCII digits as the music font's time-signature digits (U+E080 + d), UTF-8.
std::string time_signature_digits(std::string_view digits);

}  // namespace tolvane_app_core
