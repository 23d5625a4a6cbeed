/*
 * Runs the worker's loop and delivers its events. run_job takes queued requests one at a time,
 * runs each to its end and only then drops its token from the registry, so cancel_all can still
 * reach the running job. Progress may be lost when the event queue is full, whereas send_event
 * waits for room.
 */
#include <algorithm>

#include "base_core/numeric.hpp"
#include "job_context.hpp"

namespace tolvane_engine::worker_detail {

void JobRegistry::add(std::uint64_t job_id, base_core::CancelToken token) {
  std::lock_guard lock(mutex);
  entries.emplace_back(job_id, std::move(token));
}

void JobRegistry::remove(std::uint64_t job_id) {
  std::lock_guard lock(mutex);
  std::erase_if(entries, [job_id](const auto& entry) { return entry.first == job_id; });
}

void JobRegistry::cancel_all() {
  std::lock_guard lock(mutex);
  auto taken = std::move(entries);
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  entries.clear();
  // Token callbacks run here, inside the registry lock; none of them takes it.
  for (const auto& entry : taken) entry.second.cancel();
}

void send_progress(const EventSender& events, const RepaintCallback& repaint, JobTicket ticket, JobProgress progress) {
  progress.fraction = base_core::clamp_propagating_nan(progress.fraction, 0.0f, 1.0f);
  (void)events.try_send(WorkerEvent{ticket, std::move(progress)});
  if (repaint) repaint();
}

void send_event(const EventSender& events, const RepaintCallback& repaint, WorkerEvent event) {
  (void)events.send(std::move(event));
  if (repaint) repaint();
}

void run_job(JobLoop loop) {
  while (auto queued = loop.requests.recv()) {
    // A request received after the stop flag is set is discarded without an event.
    if (loop.stop->load()) {
      loop.registry->remove(queued->job_id);
      break;
    }
    run_request(loop, std::move(queued->request));
    loop.registry->remove(queued->job_id);
  }
}

}  // namespace tolvane_engine::worker_detail
