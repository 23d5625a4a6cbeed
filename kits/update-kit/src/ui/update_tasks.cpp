/*
 * Runs the check, the download and the install away from the window's thread and passes each
 * result to apply_update_outcome. Checks and installs go through start_or_fail, which hands their
 * threads to the record's task list, while the download has a slot of its own where a new one
 * first joins its predecessor. Each thread's closure owns its task and with it a handle, so the
 * record lives until the body is done.
 */
#include <chrono>
#include <optional>
#include <utility>

#include "update_kit/update_shared.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace update_kit {
namespace {

UpdateOutcome state_outcome(UpdateState state) { return {std::move(state)}; }

// A thread that cannot be started ends the task before it began, with the system's text.
void start_or_fail(const UpdateHandle& shared, std::function<void()> body, bool automatic) {
  auto ended = base_core::OwnedThreads::make_end_flag();
  auto thread = shared->services.start_thread([body = std::move(body), ended] {
    body();
    ended->store(true);
  });
  if (!thread) {
    // This runs on the caller's thread and locks the mutex, so callers must not hold it.
    apply_update_outcome(shared, UpdateOutcome::error(thread.error()), automatic);
    return;
  }
  shared->tasks.adopt(std::move(*thread), std::move(ended));
}

}  // namespace

void update_check_task(const CheckTask& task) {
  UpdateShared& shared = *task.shared;
  // Idle stands as the outcome when record_check succeeds but says not to proceed.
  UpdateOutcome outcome = state_outcome(state::Idle{});
  auto recorded = shared.services.record_check(shared.product, task.automatic);
  if (!recorded) {
    outcome = UpdateOutcome::error(recorded.error());
  } else {
    {
      std::lock_guard lock(shared.mutex);
      shared.prefs = recorded->first;
    }
    // Not proceeding: another instance checked within the day, or checking was switched off.
    if (recorded->second) {
      // There are three answers: an error, a release, or an empty optional when there is nothing
      // newer. The stop lets stop_update_tasks end the request early.
      auto found = shared.services.check(shared.product, shared.current_version, shared.platform, shared.tasks_stop);
      if (!found) {
        outcome = UpdateOutcome::error(found.error());
      } else if (*found) {
        outcome = state_outcome(state::Available{**found});
      } else {
        outcome = state_outcome(state::UpToDate{});
      }
    }
  }
  apply_update_outcome(task.shared, std::move(outcome), task.automatic);
}

void update_download_task(const DownloadTask& task) {
  UpdateShared& shared = *task.shared;
  update_kit_release::DownloadProgress progress;
  // Starting the interval now holds back the first report; the state already shows Downloading
  // with 0 bytes.
  progress.last_report = std::chrono::steady_clock::now();
  progress.stop = task.stop;
  progress.report = [&shared](std::uint64_t downloaded, std::uint64_t total) {
    std::lock_guard lock(shared.mutex);
    shared.state = state::Downloading{downloaded, total};
    // Raised directly because request_update_repaint would lock the mutex already held here.
    if (shared.repaint != nullptr) shared.repaint->raise();
  };
  auto path = shared.services.download(shared.product, task.download, progress);
  UpdateOutcome outcome = path ? state_outcome(state::Downloaded{task.download, *path, std::nullopt})
                               : UpdateOutcome::error(path.error());
  apply_update_outcome(task.shared, std::move(outcome), false);
}

void update_install_task(const InstallTask& task) {
  UpdateShared& shared = *task.shared;
  // A failed install goes back to Downloaded with the error text, keeping the path so the user can
  // try again without another download.
  auto failed = [&](std::string text) {
    return state_outcome(state::Downloaded{task.download, task.installer_path, std::move(text)});
  };
  UpdateOutcome outcome = state_outcome(state::Ready{});
  // Recorded first, so the next start can tell a hand-off that did not complete.
  if (auto pending = shared.services.set_pending(shared.product, task.download); !pending) {
    outcome = failed(pending.error());
  } else if (auto launched = shared.services.launch_installer(shared.product, task.installer_path, task.download);
             !launched) {
    (void)shared.services.clear_pending(shared.product, task.download.version);
    // The hand-off was withdrawn above because nothing was launched; left recorded, it could be
    // reported as incomplete at the next start.
    outcome = failed(launched.error());
  }
  apply_update_outcome(task.shared, std::move(outcome), false);
}

void spawn_update_check(CheckTask task) {
  // The handle is copied out first, because moving the task into the closure empties it.
  UpdateHandle shared = task.shared;
  bool automatic = task.automatic;
  start_or_fail(shared, [task = std::move(task)] { update_check_task(task); }, automatic);
}

void spawn_update_install(InstallTask task) {
  UpdateHandle shared = task.shared;
  start_or_fail(shared, [task = std::move(task)] { update_install_task(task); }, false);
}

void spawn_update_download(DownloadTask task) {
  UpdateHandle shared = task.shared;
  std::thread previous;
  {
    std::lock_guard lock(shared->mutex);
    // After stop_update_tasks has run, nothing would join a new thread, so none is started.
    if (shared->stopped) return;
    previous = std::move(shared->download_thread);
    // Stored under the same lock as the stopped test, so a later stop cancels this download and
    // not the previous one.
    shared->download_stop = task.stop;
  }
  // The last download has written its outcome already; only its thread's end is left.
  if (previous.joinable()) previous.join();
  auto thread = shared->services.start_thread([task = std::move(task)] { update_download_task(task); });
  if (!thread) {
    apply_update_outcome(shared, UpdateOutcome::error(thread.error()), false);
    return;
  }
  std::lock_guard lock(shared->mutex);
  shared->download_thread = std::move(*thread);
}

}  // namespace update_kit
