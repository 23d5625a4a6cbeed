#pragma once
// The score edits among the actions: each changes the score through one undo entry, or not at
// all. The dispatch visits them in one overload set with the other actions.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "tolvane_app_core/app.hpp"

namespace tolvane_app_core {

struct EditHandler {
  App& app;
  Document& doc = app.document();
  ProjectState& p = doc.project();

  std::set<std::string>& selection() { return app.ui_state().selection; }
  template <class Op>
  bool edit(Op&& op, std::uint64_t gesture = 0);
  // False, with the reason in the error callout, when `added` hits would pass the score's limit.
  bool has_room_for(std::size_t added);
  // After a change of the score: a new revision, unsaved, and the audio thread plays the new one.
  void sync_after_edit();
  void undo_redo(bool undo);
  void operator()(const ui_action::QuantizeScore&);
  void operator()(const ui_action::AddHit&);
  void operator()(const ui_action::DeleteHits&);
  void operator()(const ui_action::MoveHits&);
  void operator()(const ui_action::SetHitPiece&);
  void operator()(const ui_action::SetHitArticulation&);
  void operator()(const ui_action::SetHitVelocity&);
  void operator()(const ui_action::NudgeHits&);
  void operator()(const ui_action::ShiftHitsAcrossPieces&);
  void operator()(const ui_action::ClearBar&);
  void operator()(const ui_action::DuplicateHits&);
  void operator()(const ui_action::CopyHits&);
  void operator()(const ui_action::PasteHits&);
  void operator()(const ui_action::SetTempoAndMeter&);
  void operator()(const ui_action::Undo&);
  void operator()(const ui_action::Redo&);
  void operator()(const ui_action::SelectAll&);
};

}  // namespace tolvane_app_core
