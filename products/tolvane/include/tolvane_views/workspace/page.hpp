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
