#pragma once
// What the workspace views keep between frames inside the UiState: scroll positions, drags,
// presses and the waveform's keyboard claim. Never saved.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tolvane_app_core/ui_state.hpp"
#include "wenlo_kit/components/drag_start.hpp"
#include "wenlo_kit/core/geometry.hpp"

namespace tolvane_views {

struct DragItem {
  std::string id;
  std::uint64_t from_ms = 0;  // its time when the drag began
  bool operator==(const DragItem&) const = default;
};

// A drag of selected hits; it changes nothing in the score until the button is released.
struct HitDrag {
  std::string anchor_id;
  std::set<std::string> ids;     // the selection when the drag began
  std::vector<DragItem> items;   // the selected hits in score order
  std::int64_t delta_ms = 0;
  wenlo_kit::Vec2 press;
  bool moved = false;            // once the pointer was more than 3.5 points from press
  std::uint8_t source_piece = 0;
  std::uint8_t target_piece = 0;
};

struct ViewsState {
  // Groove grid.
  float grid_zoom = 1.0f;  // 0.5 .. 2.5
  float grid_scroll_x = 0.0f;
  std::optional<std::uint64_t> grid_last_position;
  bool grid_follow_detached = false;
  bool grid_scrubbing = false;
  wenlo_kit::DragStartState grid_press;
  bool grid_panning = false;  // the middle button was pressed on the content and is held
  std::optional<HitDrag> hit_drag;
  std::uint64_t grid_gesture = 0;  // the press-to-release gesture the grid's edits carry

  // Hit inspector: the gesture of the velocity drag in progress (0: none yet).
  std::uint64_t inspector_gesture = 0;

  // Waveform panel.
  std::optional<std::uint64_t> waveform_loop_anchor;
  // The waveform held the keyboard focus when it was last drawn: Left, Right, Home and End
  // are its own, and the shortcut handler leaves them to it.
  bool waveform_owns_keys = false;
};

// The record in the UiState, made on first use.
inline ViewsState& views_state(tolvane_app_core::UiState& state) { return state.views.get<ViewsState>(); }

}  // namespace tolvane_views
