#pragma once
// What the worker thread owns for its whole life, and how its events reach the GUI.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "bounded_channel.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_engine::worker_detail {

struct QueuedRequest {
  WorkerRequest request;
  std::uint64_t job_id = 0;
};

// Tokens of posted jobs that shutdown must be able to cancel, in posting order.
struct JobRegistry {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, base_core::CancelToken>> entries;

  void add(std::uint64_t job_id, base_core::CancelToken token);
  void remove(std::uint64_t job_id);
  // Takes every entry and cancels it while the registry is locked.
  void cancel_all();
};

using EventSender = ChannelSender<WorkerEvent>;

// Progress never waits: a full or closed queue drops it. Repaints follow either way.
void send_progress(const EventSender& events, const RepaintCallback& repaint, JobTicket ticket, JobProgress progress);
// Waits for room; a closed queue discards the event. Repaints follow either way.
void send_event(const EventSender& events, const RepaintCallback& repaint, WorkerEvent event);

struct JobLoop {
  ChannelReceiver<QueuedRequest> requests;
  EventSender events;
  RepaintCallback repaint;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<JobRegistry> registry;
  WorkerServices services;
};

// The worker thread's body: runs until the request queue closes or the stop flag is seen.
void run_job(JobLoop loop);
// Carries out one request, sending its events.
void run_request(const JobLoop& loop, WorkerRequest request);

}  // namespace tolvane_engine::worker_detail
