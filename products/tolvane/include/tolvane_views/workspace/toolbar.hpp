#pragma once
// The transport strip under the menu bar: play, stop, jump and loop, the bar/tempo/time
// display, the speed select and the click; at its right end the analysis controls (Transcribe
// with its Separate switch, the grid select, Quantize and the analysis-options popover). Every
// control records a UiAction and changes nothing itself.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::toolbar {

// Below this strip width the strip is compact: no meter, no length, no Separate pill.
inline constexpr float kCompactBelow = 1280.0f;

struct SpeedChoice {
  double value;
  std::string_view label;
};
inline constexpr std::array<SpeedChoice, 8> SPEEDS{{{0.5, "0.50×"},
                                                    {0.65, "0.65×"},
                                                    {0.75, "0.75×"},
                                                    {0.85, "0.85×"},
                                                    {1.0, "1.00×"},
                                                    {1.15, "1.15×"},
                                                    {1.25, "1.25×"},
                                                    {1.5, "1.50×"}}};

// The nearest entry of SPEEDS; a tie keeps the earlier one.
std::size_t speed_index(double speed);

// "mm:ss.t", truncating; minutes are never capped.
std::string format_clock_time(std::uint64_t ms);

// The three texts of the transport display.
struct DisplayTexts {
  std::string position;  // "BAR 03·2.5"
  std::string tempo;     // "102 BPM · 4/4", or "102 BPM" when compact
  std::string time;      // "00:04.2 / 00:18.1", "00:04.2" when compact, "AI 37%" while a job runs
};
DisplayTexts display_texts(const tolvane_app_core::ViewModel& view, bool compact);

// What the analysis controls need of the strip.
struct StripFlags {
  bool has_document = false;
  bool compact = false;
  bool chinese = false;
};

void transport_strip(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                     tolvane_app_core::ActionList& actions);

// The analysis controls, each placed to the left of the one before (the strip lays them out
// right to left).
void quantize_toolbar(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, const StripFlags& flags,
                      tolvane_app_core::ActionList& actions);
void dock_transcribe_buttons(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, const StripFlags& flags,
                             tolvane_app_core::ActionList& actions);

}  // namespace tolvane_views::toolbar
