#pragma once
// The groove grid: ten lanes of kit pieces over time, a diamond per hit and its velocity as a
// stem in the strip below; a lane header column, horizontal zoom, scrolling and following
// the playhead. Edits and transport requests are recorded as UiActions.
#include <array>
#include <cstdint>
#include <optional>

#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "tolvane_views/views_state.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::grid {

using score_core::DrumKitPiece;

// Lanes from top to bottom, in staff order.
inline constexpr std::array<DrumKitPiece, 10> LANE_ORDER{
    DrumKitPiece::Crash, DrumKitPiece::OpenHat, DrumKitPiece::ClosedHat, DrumKitPiece::Ride, DrumKitPiece::HighTom,
    DrumKitPiece::MidTom, DrumKitPiece::Snare, DrumKitPiece::LowTom, DrumKitPiece::Kick, DrumKitPiece::PedalHat};

inline constexpr float kHeaderColumnWidth = 124.0f;
inline constexpr float kHeaderStripHeight = 20.0f;  // the time strip on top of the lanes
inline constexpr float kStripGap = 4.0f;            // between the lanes and the velocity strip
// The time axis starts this far into the scrolled content, so that a hit at 0 ms shows whole
// beside the header column (a diamond is at most 7.5 points wide on each side).
inline constexpr float kTimeInset = 8.0f;

// The lane of a piece, or -1.
int lane_of(DrumKitPiece piece);

struct GridMetrics {
  float lane_height = 11.0f;
  float strip_height = 28.0f;
  float content_height = 164.0f;

  float lanes_top(float top) const { return top + kHeaderStripHeight; }
  float lanes_bottom(float top) const { return lanes_top(top) + 10.0f * lane_height; }
  float strip_top(float top) const { return lanes_bottom(top) + kStripGap; }
};

// Heights from the region's height less what a scroll bar beside the content takes.
GridMetrics grid_metrics(float region_height, float allowance);

struct GridTiming {
  std::uint64_t bars = 1;  // from bar 1 on
  double lead_ms = 0.0;    // before bar 1: the pickup bar and any silence, bars counted back
  float bar_width = 156.0f;
  double total_ms = 1.0;   // the lead and the bars
  std::uint64_t subdivisions = 4;  // grid lines per quarter beat
  double subdivision_ms = 1.0;     // the snapping step
  double snap_origin_ms = 0.0;     // the first step at or after 0 ms, on the grid laid from bar 1
  double measure_ms = 1.0;
  double beat_ms = 1.0;
  float content_width = 156.0f;  // of the time axis; the scrolled content is kTimeInset wider
  float view_width = 220.0f;  // beside the header column
  bool scrollable = false;
};

// The time before bar 1 and whole bars of the score from it (at least one), the width of a bar at
// the zoom (or wider, to fill the view) and the snapping step of the quantization grid (index
// 0..5), laid from bar 1.
GridTiming grid_timing(const score_core::DrumScore& score, tolvane_app_core::QuantizeGrid grid, float region_width,
                       float zoom);

// The zoom after this frame's zoom factor; factors within 0.005 of 1 change nothing.
float zoomed(float zoom, float factor);

// x of a time: times outside 0 .. total clamp to the content's edges.
float x_of_time(float content_left, float content_width, double t, double total_ms);

struct FollowInput {
  std::uint64_t position_ms = 0;
  bool playing = false;
  bool auto_scroll = true;
  bool scrollable = false;
  float content_width = 0.0f;
  float view_width = 0.0f;
  double total_ms = 1.0;
};

// The scroll offset that follows the playhead this frame, if any: held at 28 % of the view while
// playing (unless the user scrolled away), brought to 30 % when stopped and the position left
// the band inside the margins. Updates the detached flag and the position seen.
std::optional<float> follow_offset(ViewsState& state, const FollowInput& in);

struct ScrollReport {
  float offset = 0.0f;              // what the scroll area shows now
  float pan = 0.0f;                 // middle-button drag this frame
  bool followed = false;            // follow_offset gave a target this frame
  bool wheel_over_content = false;  // a sideways wheel over the scroll area
};

// Keeps the scroll offset after the scroll area ran; returns the offset the area must move to
// (a pan), if any. Any scroll the user made while playing detaches following.
std::optional<float> after_scroll(ViewsState& state, const ScrollReport& report, const FollowInput& in);

// The placeholder when the project has no score: "Untitled Groove", 8 bars of 4/4 at 120.
const score_core::DrumScore& shown_score(const tolvane_engine::ProjectState& project);

// The whole grid in the region the page gives it.
void groove_grid_view(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                      tolvane_app_core::ActionList& actions);

// The lane header column (124 points wide): lane names, colour dots, the sounding and clicked
// lane's highlight; a click picks the pencil piece and auditions it.
void lane_headers_ui(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                     tolvane_app_core::ActionList& actions, const wenlo_kit::Theme& theme, const GridMetrics& metrics,
                     float region_height);

struct PaintInput {
  const score_core::DrumScore& score;
  const tolvane_app_core::ViewModel& view;
  const tolvane_app_core::UiState& state;
  const ViewsState& views;
  const wenlo_kit::Theme& theme;
  const GridMetrics& metrics;
  const GridTiming& timing;
};

// The scrolled content, its time axis over `content` (0 ms at its left edge); the painter is
// clipped to `visible`, the part the scroll area shows, and only bars, lines and hits there are
// painted.
void paint_groove_grid(wenlo_kit::Painter& painter, const wenlo_kit::Rect& content, const wenlo_kit::Rect& visible,
                       const PaintInput& in);

}  // namespace tolvane_views::grid
