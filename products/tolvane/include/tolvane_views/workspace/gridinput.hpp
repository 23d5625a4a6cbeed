#pragma once
// The pointer on the groove grid's content: select, audition, add, delete and drag hits, set
// velocities in the strip, seek from the header strip or empty lanes, pan with the middle
// button. It changes only view state; edits and seeks are recorded as UiActions, and a drag
// moves nothing in the score until the button is released.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_views/views_state.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::gridinput {

struct HitUnderPointer {
  std::string id;
  score_core::DrumArticulation articulation = score_core::DrumArticulation::Normal;
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  std::uint8_t velocity = 0;
  bool operator==(const HitUnderPointer&) const = default;
};

// The hit whose diamond centre is nearest the point, within 12 points (the earlier one in
// score order on a tie); t is the pointer's time, which bounds the hits looked at.
std::optional<HitUnderPointer> hit_at_pointer(const score_core::DrumScore& score, const wenlo_kit::Rect& content,
                                              float lanes_top, float lane_height, float content_width,
                                              double total_ms, double t, float x, float y);

// A dragged hit's time: from + delta within the grid, never past its last millisecond.
std::uint64_t moved_time(std::uint64_t from_ms, std::int64_t delta_ms, double total_ms);

// The entries of the MoveHits a finished drag records: one lane for every hit when the lane
// changed (or one hit was dragged), else each hit keeps its own piece.
std::vector<tolvane_app_core::HitMove> moved_hit_entries(const HitDrag& drag, double total_ms,
                                                         const score_core::DrumScore& score);

// Runs after the content is painted, on its click-and-drag response; added and dragged hits snap
// to steps of subdivision_ms from snap_origin_ms. Returns the horizontal pan of a middle-button
// drag this frame (0 otherwise), which the caller takes off the scroll.
float groove_grid_input(wenlo_kit::Ui& ui, const wenlo_kit::Rect& content, const grid::GridMetrics& metrics,
                        const wenlo_kit::Response& response, const score_core::DrumScore& score,
                        tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions, double total_ms,
                        double subdivision_ms, double snap_origin_ms);

}  // namespace tolvane_views::gridinput
