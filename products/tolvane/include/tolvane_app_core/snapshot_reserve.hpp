#pragma once
// Event storage for the next few undo snapshots, written once on a thread of its own. While the
// history grows, each edit's whole-score copy would otherwise land in memory never touched
// before, and the page faults of that first touch cost more than the edit on a large score.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "score_core/drum_score.hpp"

namespace tolvane_app_core {

class SnapshotReserve {
 public:
  // Storage kept ready at most; what the reserve holds beyond the history is bounded by it.
  static constexpr std::size_t kAhead = 4;

  SnapshotReserve() = default;
  SnapshotReserve(const SnapshotReserve&) = delete;
  SnapshotReserve& operator=(const SnapshotReserve&) = delete;

  // Keeps up to kAhead storages ready for scores of about `events` hits (with room for a few
  // more); storage made for a size far from it is let go.
  void prepare(std::size_t events);
  // A ready storage of at least `events` hits (default hits to assign over), or an empty one.
  std::vector<score_core::DrumScoreEvent> take(std::size_t events);
  // Lets every ready storage go and makes no more until the next prepare.
  void release();
  std::size_t ready_count() const;
  // The reserve has stopped for good (no thread, or its storage could not be made).
  bool is_off() const;

 private:
  void discard_ready();
  void fill(std::stop_token stop);

  mutable std::mutex lock_;
  std::condition_variable_any wake_;
  std::size_t target_ = 0;  // hits per storage; 0 while none is wanted
  bool off_ = false;        // no thread or no memory for it: edits copy into fresh memory
  std::vector<std::vector<score_core::DrumScoreEvent>> ready_;
  std::vector<std::vector<score_core::DrumScoreEvent>> discarded_;  // freed by the filler
  std::jthread filler_;  // last: stopped and joined before the rest goes
};

}  // namespace tolvane_app_core
