#pragma once
// The modal layer over the page: the busy overlay while a decode or transcription runs, else
// the modal the UI state names (settings, about, tempo and meter, the unsaved-changes question).
#include <array>
#include <cstdint>
#include <string_view>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

struct MeterOption {
  std::string_view label;
  std::uint8_t numerator;
  std::uint8_t denominator;
};
inline constexpr std::array<MeterOption, 6> kMeterOptions{
    {{"4/4", 4, 4}, {"3/4", 3, 4}, {"6/8", 6, 8}, {"5/4", 5, 4}, {"7/8", 7, 8}, {"12/8", 12, 8}}};
inline constexpr std::array<float, 5> kTempoPresets{80, 96, 106, 120, 140};

// The meter option shown for a time signature: the first equal one, else 4/4.
std::size_t meter_option_index(std::uint8_t numerator, std::uint8_t denominator);

void modal_layer(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state,
                 tolvane_app_core::ActionList& actions);

// The about dialog with the notation legend; its shortcuts button opens the shortcuts dialog.
void about_modal(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state);
void shortcuts_modal(wenlo_kit::Ui& ui, tolvane_app_core::UiState& state);

void settings_modal(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state,
                    tolvane_app_core::ActionList& actions);

}  // namespace tolvane_app_shell
