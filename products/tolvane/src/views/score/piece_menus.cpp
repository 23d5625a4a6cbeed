/*
 * Draws two pick lists, kit pieces and articulations, into the Ui the caller passes. Both report
 * through MenuTargets: a click queues an action for the caller's hit ids and raises the caller's
 * close flag. Nothing here closes the menu or changes the score directly.
 */
#include "tolvane_views/score/piece_menus.hpp"

#include <array>

#include "tolvane_app_ui/labels.hpp"
#include "tolvane_views/score/score_metrics.hpp"
#include "tolvane_views/texts.hpp"
#include "wenlo_kit/menu/menu_item.hpp"

namespace tolvane_views::inspector {

namespace a = tolvane_app_core::ui_action;
using score_core::DrumArticulation;

void piece_menu_items(wenlo_kit::Ui& ui, const MenuTargets& t) {
  const auto language = catalog_language(t.language);
  for (auto piece : score::PIECE_SEARCH_ORDER) {
    const auto item = wenlo_kit::MenuItem::create(tolvane_app_ui::labels::kit_piece_label(language, piece));
    const wenlo_kit::Response r = item.show(ui);
    // Ids are gathered in drawing order, clicked or not, so the caller can walk the keyboard focus
    // through the rows.
    if (t.rows != nullptr) t.rows->push_back(r.id);
    if (r.clicked()) {
      tolvane_app_core::push_ui_action(t.actions, a::SetHitPiece{piece, t.ids});
      t.close = true;
    }
  }
}

void articulation_menu_items(wenlo_kit::Ui& ui, const MenuTargets& t) {
  const auto language = catalog_language(t.language);
  // Relies on articulations being numbered from 0 without gaps, as each index is cast straight to
  // the enum.
  for (std::size_t i = 0; i < score_core::kArticulationCount; ++i) {
    const auto art = static_cast<DrumArticulation>(i);
    const auto item = wenlo_kit::MenuItem::create(tolvane_app_ui::labels::articulation_label(language, art));
    const wenlo_kit::Response r = item.show(ui);
    if (t.rows != nullptr) t.rows->push_back(r.id);
    if (r.clicked()) {
      tolvane_app_core::push_ui_action(t.actions, a::SetHitArticulation{art, t.ids});
      t.close = true;
    }
  }
}

}  // namespace tolvane_views::inspector
