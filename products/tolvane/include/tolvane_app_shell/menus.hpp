#pragma once
// The menu bar inside the title bar: File, Edit, Playback, View and Help, their rows and the
// seven submenus. Rows record UiActions; the View menu's reset-zoom row writes the UI state.
#include <span>
#include <string>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/menu/menu_item.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

// The five bar menus in the ui's row.
void menu_bar_row(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state,
                  tolvane_app_core::ActionList& actions);

// Shows the row; true when it was activated (pointer or keyboard), and then its menu is closed.
bool menu_item_clicked(wenlo_kit::Ui& ui, const wenlo_kit::MenuItem& item);

// The label of a recent file's row: its text after the last "/" or "\".
std::string recent_file_label(std::string_view path);
// Project 56, MIDI 115 (".mid" only), audio 57; ASCII case ignored.
wenlo_kit::IconCode recent_file_icon(std::string_view path);
// The speed rows' values and the one checked for a speed (none beyond 0.015 of each).
std::span<const double> practice_speeds();
std::optional<std::size_t> checked_speed(double speed);

}  // namespace tolvane_app_shell
