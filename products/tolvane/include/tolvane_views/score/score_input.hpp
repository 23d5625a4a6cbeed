#pragma once
// The score view's pointer input: the Alt insert preview, clicks that select, audition and
// seek, double-clicks that write hits, note drags, the marquee, the context menu, and the
// follow-playhead scrolling. It changes the UiState and records UiActions only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_views/views_state.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::score {

// One pass of the pointer over the painted page (origin: its top-left corner on screen).
void score_view_input(wenlo_kit::Ui& ui, wenlo_kit::Vec2 origin, const wenlo_kit::Response& response,
                      const tolvane_engine::ScoreLayout& layout, const score_core::DrumScore& score,
                      const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                      tolvane_app_core::ActionList& actions);

// The open context menu, if any, in its own foreground area; a click outside it closes it.
void score_context_menu_area(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view,
                             tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions);

// The (id, time) of the event with that id, for a drag's entries.
std::optional<DragItem> drag_entry_for_id(const score_core::DrumScore& score, const std::string& id);

// The moves of a finished drag: each entry's time plus the delta within [0, last_ms], and the
// target piece; a multi-note drag that stayed on its piece keeps each hit's own piece.
std::vector<tolvane_app_core::HitMove> moved_note_entries(const HitDrag& drag, const score_core::DrumScore& score,
                                                          std::uint64_t last_ms);

struct FollowInput {
  std::uint64_t position_ms = 0;
  bool playing = false;
  bool auto_scroll = true;
  bool placeholder = false;
  float view_height = 0.0f;
};

// The scroll offset that brings the playing measure's system into view this frame, if any:
// only when it enters another system or leaves the view, and never after a manual scroll
// until playback stops.
std::optional<float> follow_scroll(const tolvane_engine::ScoreLayout& layout, tolvane_app_core::UiState& state,
                                   ViewsState& views, const FollowInput& in);

}  // namespace tolvane_views::score
