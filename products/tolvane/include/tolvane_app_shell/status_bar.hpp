#pragma once
// The 29 px status strip along the window's bottom: a dot and the status line on the left, the
// grid, selection or speed and zoom readout on the right.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_app_shell {

inline constexpr float kStatusBarHeight = 29.0f;

struct StatusBar {
  std::optional<std::string> hover_detail;
  std::optional<std::string> right_text;
  std::string message;
  std::vector<std::string> items;  // joined with " · " when there is no right text
  wenlo_kit::WidgetId id;
  std::uint8_t tone = 0;           // 0 neutral, 1 accent, 2 success, 3 warning, 4 danger
};

// The strip across the bottom of `ui` from the view model's two status texts; returns its rectangle.
wenlo_kit::Rect status_bar(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& model);
// Lays out and paints one bar in `row` (its full width, at most 29 px high).
void paint_status_row(wenlo_kit::Ui& row, const StatusBar& bar);

}  // namespace tolvane_app_shell
