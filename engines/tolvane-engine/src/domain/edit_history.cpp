/*
 * Keeps whole-score snapshots on an undo and a redo stack. A new edit is recorded on the undo
 * stack, while undo and redo each pop a snapshot from one stack and push the caller's current
 * score onto the other.
 */
#include "tolvane_engine/domain/edit_history.hpp"

namespace tolvane_engine {

std::optional<score_core::DrumScore> EditHistory::record(score_core::DrumScore snapshot) {
  std::optional<score_core::DrumScore> dropped;
  // At the limit the oldest snapshot makes room and is handed back to the caller.
  if (undo_.size() >= kMaxUndo) {
    dropped = std::move(undo_.front());
    undo_.pop_front();
  }
  undo_.push_back(std::move(snapshot));
  redo_.clear();
  return dropped;
}

std::optional<score_core::DrumScore> EditHistory::undo(score_core::DrumScore current) {
  // With nothing to undo, both stacks stay as they are.
  if (undo_.empty()) return std::nullopt;
  score_core::DrumScore snapshot = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(current));
  return snapshot;
}

std::optional<score_core::DrumScore> EditHistory::redo(score_core::DrumScore current) {
  if (redo_.empty()) return std::nullopt;
  score_core::DrumScore snapshot = std::move(redo_.back());
  redo_.pop_back();
  // Redo entries came from undo steps, so the two stacks together stay within the limit.
  undo_.push_back(std::move(current));
  return snapshot;
}

void EditHistory::clear() {
  undo_.clear();
  redo_.clear();
}

}  // namespace tolvane_engine
