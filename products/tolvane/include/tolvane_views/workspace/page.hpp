#pragma once
// The workspace page under the menu bar: the transport strip, the error callout, the waveform
// above the score (under its inspector strip), and the groove grid beside the dock column with
// the mixer, in three user-resizable splits whose sizes live in the UiState.
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::workspace {

// The strip above the score: the hit bar while selected hits exist, else the groove overview.
void inspector_strip(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                     tolvane_app_core::ActionList& actions);

// The right pane of the grid/dock split: the mixer panel in a 10 px frame, at least 240 x 180.
void dock_column(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                 tolvane_app_core::ActionList& actions, const wenlo_kit::Theme& theme);

}  // namespace tolvane_views::workspace

namespace tolvane_views::page {

// The dock column is shown from this page width on.
inline constexpr float kDockFrom = 680.0f;
// The dock's width after a double-click on its handle.
inline float dock_reset_width(float page_width) { return page_width < 1140.0f ? 312.0f : 356.0f; }

// The score/grid split over T = max(height, 320) − 8: the pane minimums and the score pane's
// size for a stored fraction (kept in 0.28 .. 0.74).
struct ScoreSplit {
  float total = 0.0f;
  float top_min = 0.0f;
  float bottom_min = 0.0f;
  float top_max = 0.0f;
  float primary = 0.0f;
};
ScoreSplit score_split(float available_height, float fraction);

// The error callout, and the warning that the drums were not separated and where the model goes.
void page_callouts(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::ActionList& actions);
// The central page: transport strip, callouts, then the waveform above the score and grid.
void page_content(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                  tolvane_app_core::ActionList& actions);
// The score panel above the grid and dock.
void score_bottom_split(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                        tolvane_app_core::ActionList& actions, const wenlo_kit::Theme& theme);
// The groove grid, with the dock column at its right when the page is wide enough.
void grid_mixer_split(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                      tolvane_app_core::ActionList& actions, const wenlo_kit::Theme& theme);
void grid_panel(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                tolvane_app_core::ActionList& actions, const wenlo_kit::Theme& theme);
// The inspector strip, a rule and the score view.
void score_panel(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                 tolvane_app_core::ActionList& actions, const wenlo_kit::Theme& theme);
// A full-width 1 px line in the border colour.
void paint_rule(wenlo_kit::Ui& ui, const wenlo_kit::Theme& theme);

}  // namespace tolvane_views::page
