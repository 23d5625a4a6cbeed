#pragma once
// The stack of toast cards in a corner of the window, and the shell's side of it: one card per
// toast of the UI state, DismissToast recorded for each dismissed card.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

struct ToastView {
  std::optional<std::string> detail;
  std::optional<std::string> action_label;
  std::string message;
  wenlo_kit::WidgetId id;
  tolvane_app_core::ToastLevel tone = tolvane_app_core::ToastLevel::Neutral;
  bool dismissible = true;
};

struct ToastHostConfig {
  std::string dismiss_label = "Dismiss";
  wenlo_kit::WidgetId id;
  float max_width = 328.0f;
  std::uint8_t placement = 0;  // 0 bottom right, 1 top right, 2 bottom centre
};

// What the user did to a card: kind 1 dismiss, 0 its action button; index into the views.
struct ToastResult {
  std::uint8_t kind = 1;
  std::size_t index = 0;
};

// The cards' width on a screen of this width.
float toast_card_width(float max_width, float screen_width);
std::vector<ToastResult> toast_host_show(wenlo_kit::Context& ctx, const ToastHostConfig& config,
                                         std::span<const ToastView> toasts);

// The views of the UI state's toasts, the host, and DismissToast for each dismissal.
void toast_stack(wenlo_kit::Context& ctx, const tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions);

}  // namespace tolvane_app_shell
