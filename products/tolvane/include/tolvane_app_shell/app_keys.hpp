#pragma once
// The main window's keys: Ctrl commands, transport keys and the keys that edit the selected
// hits. Each matched press is consumed; the actions are dispatched after the frame.
#include <cstdint>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/frame_input.hpp"

namespace tolvane_app_shell::app_keys {

using tolvane_app_core::ActionList;
using tolvane_app_core::HitIds;
using tolvane_app_core::UiState;
using tolvane_app_core::ViewModel;

// What else holds the keyboard this frame.
struct KeyOwners {
  bool popup_open = false;    // a menu or popup is open
  bool widget_focused = false;  // a focused widget takes arrows, Space, Enter and Escape
  bool waveform_keys = false;   // the waveform has the keyboard: Left, Right, Home and End are its own
  bool text_input = false;      // a text field or a number being typed takes every key
};

// Runs the three key groups unless the startup sheet, a modal or the busy overlay is up or a
// text field edits. While a popup is open or a widget has the focus only the Ctrl commands run.
void handle_shortcuts(wenlo_kit::Context& ctx, const ViewModel& model, UiState& state, ActionList& actions,
                      KeyOwners owners);

bool command_keys(wenlo_kit::FrameInput& input, const ViewModel& model, bool has_score, const HitIds& ids,
                  ActionList& actions);
bool transport_keys(wenlo_kit::FrameInput& input, const ViewModel& model, bool has_document, bool has_score,
                    ActionList& actions);
void hit_edit_keys(wenlo_kit::FrameInput& input, const ViewModel& model, const HitIds& ids, std::uint64_t nudge_ms,
                   UiState& state, ActionList& actions);

// Integer mean of the velocities of the ids found in the score; 100 when none (or no score).
std::uint8_t selection_mean_velocity(const ViewModel& model, const HitIds& ids);
// Normal when every id names a hit that already has `articulation`, else `articulation`.
score_core::DrumArticulation all_selected_have_articulation(const ViewModel& model, const HitIds& ids,
                                                            score_core::DrumArticulation articulation);

}  // namespace tolvane_app_shell::app_keys
