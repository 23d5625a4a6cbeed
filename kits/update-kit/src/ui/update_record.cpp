/*
 * Moves the shared record through a task's life: starting a check, writing a finished outcome, and
 * stopping everything. The mutex is held for short spans and released before spawning, clearing a
 * hand-off or joining, because the tasks need it to finish.
 */
#include <optional>
#include <utility>

#include "update_kit/update_shared.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace update_kit {

void request_update_repaint(UpdateShared& shared) {
  std::lock_guard lock(shared.mutex);
  // The null test and the raise share one lock with stop_update_tasks, so no raise can come after
  // the signal is withdrawn.
  if (shared.repaint != nullptr) shared.repaint->raise();
}

void start_update_check(const UpdateHandle& shared, bool automatic) {
  {
    std::lock_guard lock(shared->mutex);
    shared->state = state::Checking{};
    // So the daily rule of the next frames does not fire again while the task runs.
    shared->prefs.last_check = shared->services.now();
  }
  spawn_update_check(CheckTask{automatic, shared});
}

void apply_update_outcome(const UpdateHandle& shared, UpdateOutcome outcome, bool automatic) {
  UpdateState next = outcome_state(std::move(outcome));
  if (std::holds_alternative<state::UpToDate>(next)) {
    std::optional<std::string> pending;
    {
      std::lock_guard lock(shared->mutex);
      pending = shared->prefs.pending;
    }
    if (pending) {
      if (auto prefs = shared->services.clear_pending(shared->product, *pending)) {
        std::lock_guard lock(shared->mutex);
        shared->prefs = std::move(*prefs);
      }
    }
  }
  {
    std::lock_guard lock(shared->mutex);
    // A check the user started already has its dialog; an automatic one opens it only if the
    // setting is still on when the check ends.
    if (automatic && shared->prefs.automatic && std::holds_alternative<state::Available>(next)) {
      shared->dialog_open = true;
    }
    shared->state = std::move(next);
  }
  request_update_repaint(*shared);
}

void stop_update_tasks(UpdateShared& shared) {
  std::thread download;
  {
    std::lock_guard lock(shared.mutex);
    shared.repaint = nullptr;
    shared.stopped = true;
    shared.download_stop.cancel();
    shared.tasks_stop.cancel();
    download = std::move(shared.download_thread);
  }
  // Joined without the mutex, since a task locks it to write its outcome and would otherwise never
  // end.
  if (download.joinable()) download.join();
  shared.tasks.join_all();
}

}  // namespace update_kit
