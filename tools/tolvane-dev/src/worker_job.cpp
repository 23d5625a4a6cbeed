/*
 * Starts a worker for one request and polls it until an event that ends the job arrives; failures
 * to start or submit come back as events too.
 */
#include "worker_job.hpp"

#include <chrono>
#include <thread>
#include <utility>

namespace tolvane_dev {

using namespace tolvane_engine;

bool ends_job(const WorkerEvent& e) {
  return !std::holds_alternative<event::Progress>(e.body) && !std::holds_alternative<event::AudioDecoded>(e.body);
}

WorkerEvent run_worker_job(WorkerRequest request) {
  // Copied first, because request is moved into submit and failed() still needs the ticket.
  const JobTicket ticket = request.ticket;
  const auto failed = [&](std::string text) { return WorkerEvent{ticket, event::Failed{std::move(text)}}; };
  auto worker = spawn_worker({});
  if (!worker) return failed(worker.error());
  if (auto posted = worker->submit(std::move(request)); !posted) return failed(posted.error());
  for (;;) {
    // Empties the queue before each sleep.
    while (auto next = worker->try_recv_event()) {
      if (ends_job(*next)) return std::move(*next);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace tolvane_dev
