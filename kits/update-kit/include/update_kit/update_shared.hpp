#pragma once
// The updater's one record per window and the three background tasks that end by writing into
// it. The mutex is held only to copy or replace fields, never around file, network or hand-off
// work.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base_core/cancel_token.hpp"
#include "base_core/owned_threads.hpp"
#include "update_kit/update_services.hpp"
#include "update_kit/update_state.hpp"
#include "update_kit_release/update_platform.hpp"

namespace wenlo_kit {
class RepaintSignal;
}

namespace update_kit {

struct UpdateShared {
  // Set at creation and never changed, so tasks read them without the lock.
  ProductInfo product;
  std::string current_version;
  update_kit_release::UpdatePlatform platform = update_kit_release::kThisPlatform;
  UpdateServices services;

  std::mutex mutex;
  // Guarded by mutex from here on.
  Prefs prefs;
  UpdateState state;
  bool dialog_open = false;
  // The window to wake after an outcome; cleared when the window goes away.
  wenlo_kit::RepaintSignal* repaint = nullptr;
  // The download is the one task that is stopped on quit, so that no temporary file of up to
  // the installer's size is left behind; it is joined like the others.
  std::thread download_thread;
  base_core::CancelToken download_stop;
  // Cancelled on quit, so that a check still waiting for the service ends at once instead of
  // holding the exit up to its time-outs.
  base_core::CancelToken tasks_stop;
  bool stopped = false;

  // The check and install threads, joined on quit so that no thread outlives the window. Last,
  // so that it goes first: a task that drops the record's last reference ends it on its own
  // thread, and the threads it waits for still see the whole record.
  base_core::OwnedThreads tasks;
};

using UpdateHandle = std::shared_ptr<UpdateShared>;

// Wakes the window, if it is still there.
void request_update_repaint(UpdateShared& shared);

// Marks a check (state Checking, last_check now) and starts its task.
void start_update_check(const UpdateHandle& shared, bool automatic);

// Writes a task's outcome and wakes the window. An automatic check that finds a release opens
// the dialog; one that finds the running version current removes a recorded hand-off.
void apply_update_outcome(const UpdateHandle& shared, UpdateOutcome outcome, bool automatic);

struct CheckTask {
  bool automatic = false;
  UpdateHandle shared;
};
struct DownloadTask {
  Download download;
  UpdateHandle shared;
  base_core::CancelToken stop;  // cancelled only when the window goes away
};
struct InstallTask {
  Download download;
  std::filesystem::path installer_path;
  UpdateHandle shared;
};

// Each runs its task on a thread of its own. A thread that cannot be started is not fatal: the
// state becomes Failed with the system's text.
void spawn_update_check(CheckTask task);
void spawn_update_download(DownloadTask task);
void spawn_update_install(InstallTask task);

void update_check_task(const CheckTask& task);
void update_download_task(const DownloadTask& task);
void update_install_task(const InstallTask& task);

// Stops a running download and check, waits for their threads and the install thread, and keeps
// later outcomes from waking the window. For when the window goes away.
void stop_update_tasks(UpdateShared& shared);

}  // namespace update_kit
