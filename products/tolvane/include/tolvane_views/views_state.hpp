#pragma once
// What the workspace views keep between frames inside the UiState: scroll positions, drags,
// presses and the waveform's keyboard claim. Never saved.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "wenlo_kit/components/drag_start.hpp"
#include "wenlo_kit/core/geometry.hpp"

namespace tolvane_views {

// The drag's moves come from the application's builder, which reads these as they are.
using DragItem = tolvane_app_core::DraggedHit;

// A drag of selected hits; it changes nothing in the score until the button is released.
struct HitDrag {
  std::string anchor_id;
  std::set<std::string> ids;     // the selection when the drag began
  std::vector<DragItem> items;   // the selected hits in score order
  std::int64_t delta_ms = 0;
  wenlo_kit::Vec2 press;
  bool moved = false;            // once the pointer was more than 3.5 points from press
  score_core::DrumKitPiece source_piece = score_core::DrumKitPiece::Kick;
  score_core::DrumKitPiece target_piece = score_core::DrumKitPiece::Kick;
};

// The insert preview of the score view: where a hit would go under the pointer.
struct ScoreHover {
  std::uint64_t measure = 0;
  std::uint64_t time_ms = 0;
  float x = 0.0f;  // page points
  float y = 0.0f;
  std::optional<score_core::DrumKitPiece> piece;
};

// The score's open context menu: what it was opened on.
struct ScoreContextMenu {
  std::optional<std::string> note_id;
  wenlo_kit::Vec2 screen;
  std::uint64_t measure = 0;
  std::uint64_t time_ms = 0;  // snapped to the grid
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  std::uint8_t open_submenu = 0;  // 0 none, 1 articulation, 2 kit piece
  bool focus_submenu = false;     // the keyboard opened the submenu: its first row takes the focus
  wenlo_kit::Vec2 size;           // of the menu and its submenu when last shown
  wenlo_kit::Vec2 submenu_size;
};

inline constexpr std::uint8_t kMarqueeReplacing = 0;
inline constexpr std::uint8_t kMarqueeAdding = 1;
inline constexpr std::uint8_t kMarqueeNone = 2;

struct ScoreMarquee {
  wenlo_kit::Vec2 start;  // page points
  wenlo_kit::Vec2 end;
  std::uint8_t state = kMarqueeNone;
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

  // Score view.
  std::optional<ScoreHover> score_hover;
  std::optional<ScoreContextMenu> score_context_menu;
  std::optional<HitDrag> score_drag;
  ScoreMarquee score_marquee;
  wenlo_kit::DragStartState score_press;
  std::optional<std::uint64_t> score_last_position;
  bool score_follow_detached = false;
  float score_scroll_y = 0.0f;

  // Waveform panel.
  std::optional<std::uint64_t> waveform_loop_anchor;
  // The waveform held the keyboard focus when it was last drawn: Left, Right, Home and End
  // are its own, and the shortcut handler leaves them to it.
  bool waveform_owns_keys = false;
};

// The record in the UiState, made on first use.
inline ViewsState& views_state(tolvane_app_core::UiState& state) { return state.views.get<ViewsState>(); }

}  // namespace tolvane_views
