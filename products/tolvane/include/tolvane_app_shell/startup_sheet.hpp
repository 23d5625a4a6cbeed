#pragma once
// The welcome sheet over the empty workspace at start-up: its content every frame while the UI
// state shows it, and the choice made in it as actions.
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

// Nothing unless `startup_shown`; a choice hides the sheet and records what it opens.
void startup_dialog_content(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& model,
                            tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions);

}  // namespace tolvane_app_shell
