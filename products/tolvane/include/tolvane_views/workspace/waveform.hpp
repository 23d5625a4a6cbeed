#pragma once
// The waveform panel: the whole song as level bars with the score's bars and hits over it,
// the playhead, the A/B loop, a job's progress and a time ruler. Click or drag seeks,
// Shift-drag sets the loop, and the arrow keys move the playhead while it has focus.
#include <optional>
#include <string_view>
#include <vector>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::waveform {

// One level per waveform point, or, without points, 280 bins at 0.04 raised by the hits.
std::vector<float> panel_levels(const tolvane_engine::ProjectState& project);

// What the panel shows before any document is open.
struct HintData {
  std::optional<std::string_view> stage;  // the running job's stage label
  std::string_view hint;
};
void waveform_hint(const HintData& data, wenlo_kit::Ui& ui, float height);

void waveform_panel(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                    tolvane_app_core::ActionList& actions);

}  // namespace tolvane_views::waveform
