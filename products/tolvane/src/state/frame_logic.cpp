/*
 * Does the per-frame work that precedes drawing: applies worker results, expires toasts, reads
 * playback status and handles window requests. Worker messages come first, so the status, snapshot
 * storage and title prepared later in logic already reflect them. Closing or dropping a file on an
 * unsaved document is parked in live_ui behind a confirmation instead of being carried out.
 */
#include <algorithm>

#include "tolvane_app_core/app.hpp"

namespace tolvane_app_core {
namespace {

std::string title_for(std::string_view document_name, bool dirty) {
  // Without a document name the unsaved mark is left out too.
  if (document_name.empty()) return std::string(kProductName);
  std::string title = std::string(kProductName) + " \xC2\xB7 " + std::string(document_name);
  if (dirty) title += " \xE2\x80\xA2";
  return title;
}

}  // namespace

void App::logic() {
  poll_job_messages();
  const Instant now = clock->now();
  // Expired toasts go before the next due time is computed, so the delay requested below is
  // positive for those that remain.
  std::erase_if(live_ui.toasts, [&](const Toast& t) { return now - t.created >= kToastLifetime; });
  // Nothing wakes the window when a toast expires: its frame is due then.
  if (window && !live_ui.toasts.empty()) {
    Instant first = live_ui.toasts.front().created;
    for (const Toast& t : live_ui.toasts) first = std::min(first, t.created);
    window->request_repaint_after(std::chrono::duration<double>(first + kToastLifetime - now).count());
  }
  poll_playback();
  refresh_status();
  keep_snapshot_storage_ready();
  if (window) {
    // Once close_allowed is set the close passes through; otherwise it would be cancelled again
    // each time.
    if (window->close_requested() && dirty && !close_allowed) {
      window->cancel_close();
      live_ui.parked_request = open_request::Quit{};
      live_ui.modal = kModalConfirmLeave;
    }
    // Only the first drop counts, and only when it names a file.
    auto dropped = window->dropped_files();
    if (!dropped.empty() && dropped.front().path) {
      live_ui.startup_shown = false;
      if (dirty) {
        live_ui.parked_request = open_request::OpenPath{*dropped.front().path};
        live_ui.modal = kModalConfirmLeave;
      } else {
        open_path(*dropped.front().path);
      }
    }
    // The flag is cleared only when a window exists, so a change made without one stays pending.
    if (theme_changed) {
      theme_changed = false;
      window->apply_theme(theme_key);
    }
  }
  std::string title = title_for(document_name, dirty);
  // The last title is remembered so that the window is called only on a change.
  if (title != window_title) {
    window_title = std::move(title);
    if (window) window->set_title(window_title);
  }
}

void App::poll_job_messages() {
  if (!worker) return;
  // Everything that is there now is taken before the first is applied.
  std::vector<tolvane_engine::WorkerEvent> events;
  while (auto event = worker->try_recv_event()) events.push_back(std::move(*event));
  for (auto& event : events) apply_job_message(std::move(event));
}

void App::poll_playback() {
  PlaybackStatus status = audio->take_status();
  // With no playing state reported, the last known position and state are kept.
  if (status.playing) {
    project.playback_position_ms = status.position_ms;
    project.playing = *status.playing;
  }
  if (status.error) error_text = std::move(status.error);
}

void App::push_toast(std::string text, std::uint8_t level) {
  toast_counter = base_core::saturating_add<std::uint64_t>(toast_counter, 1);
  auto& toasts = live_ui.toasts;
  // Removes the oldest toasts until one place is free. With a maximum of 3 and 3 shown, 3 - 3 + 1
  // = 1 is erased.
  if (toasts.size() >= kMaxToasts) toasts.erase(toasts.begin(), toasts.begin() + static_cast<std::ptrdiff_t>(toasts.size() - kMaxToasts + 1));
  toasts.push_back(Toast{std::move(text), clock->now(), toast_counter, level});
}

}  // namespace tolvane_app_core
