#pragma once
// The busy overlay of a running decode or transcription: its texts (English, or Simplified
// Chinese for both Chinese interface languages) and the dialog that shows them with Cancel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_app_core/busy_stage.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/dialogs/progress/progress_dialog.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

using wenlo_kit::StageState;

struct BusyTexts {
  std::string title;
  std::string status;
  std::string detail;
  std::optional<std::string> window_note;
  std::vector<std::pair<std::string, StageState>> stages;
};

BusyTexts busy_overlay_texts(const tolvane_app_core::BusyOverlay& busy, const tolvane_app_core::ViewModel& model);

// Draws the overlay; records CancelJob when its Cancel button was pressed.
void busy_overlay_show(wenlo_kit::Ui& ui, const tolvane_app_core::BusyOverlay& busy,
                       const tolvane_app_core::ViewModel& model, tolvane_app_core::ActionList& actions);

}  // namespace tolvane_app_shell
