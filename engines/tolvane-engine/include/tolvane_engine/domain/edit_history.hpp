#pragma once
// Undo and redo stacks of whole score snapshots.
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "score_core/drum_score.hpp"

namespace tolvane_engine {

class EditHistory {
public:
  static constexpr std::size_t kMaxUndo = 100;

  // Pushes the score as it was before an edit (dropping the oldest past 100) and empties redo.
  // Returns the dropped snapshot, so its storage can hold the next copy.
  std::optional<score_core::DrumScore> record(score_core::DrumScore snapshot);
  // The newest undo snapshot, with `current` moved to redo; nothing when there is none.
  std::optional<score_core::DrumScore> undo(score_core::DrumScore current);
  // The newest redo snapshot, with `current` moved to undo; nothing when there is none.
  std::optional<score_core::DrumScore> redo(score_core::DrumScore current);
  // Empties both stacks.
  void clear();
  bool can_undo() const { return !undo_.empty(); }
  bool can_redo() const { return !redo_.empty(); }
  std::size_t undo_depth() const { return undo_.size(); }
  std::size_t redo_depth() const { return redo_.size(); }

private:
  std::deque<score_core::DrumScore> undo_;  // oldest first
  std::vector<score_core::DrumScore> redo_;  // oldest first
};

}  // namespace tolvane_engine
