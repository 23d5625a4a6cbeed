#pragma once
// The strip above the score: for selected hits their place, piece, articulation, velocity,
// nudges and actions; with nothing selected a one-line summary of the score and the paper
// toggle. Edits are recorded as UiActions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"
#include "tolvane_app_core/view_model.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace tolvane_views::inspector {

// "pp" (1..32), "p", "mp", "mf", "f", "ff" (115..127).
std::string_view dynamic_mark(std::uint8_t velocity);

struct HitBarData {
  std::vector<std::string> ids;  // the selected hits in score order
  const score_core::DrumScoreEvent* first = nullptr;
  std::uint64_t nudge_ms = 10;
  const tolvane_app_core::ViewModel& view;
  tolvane_app_core::UiState& state;
  tolvane_app_core::ActionList& actions;
};

// The selected hits that exist, in score order; empty when there is no score.
std::vector<std::string> selected_ids(const tolvane_engine::ProjectState& project,
                                      const tolvane_app_core::UiState& state);
// "B3·2.5" for one hit, "4×" for several.
std::string position_text(const tolvane_engine::ProjectState& project, const HitBarData& data);
// "106 BPM · 4/4 · 8 Bars · 117 Hits · 1/16", or "4/4 · 120 BPM · 8 Bars" without a score.
std::string summary_text(const tolvane_engine::ProjectState& project, std::uint8_t language);

void hit_bar_ui(const HitBarData& data, wenlo_kit::Ui& ui);
void hit_actions(const HitBarData& data, wenlo_kit::Ui& ui);
// The summary, the staff zoom on `score_zoom` and the paper toggle.
void groove_overview(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, std::uint16_t& score_zoom,
                     tolvane_app_core::ActionList& actions);

// The strip's content: the hit bar while hits are selected, else the groove overview.
void inspector_view(wenlo_kit::Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                    tolvane_app_core::ActionList& actions);

}  // namespace tolvane_views::inspector
