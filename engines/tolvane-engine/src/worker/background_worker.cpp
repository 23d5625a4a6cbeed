#include "tolvane_engine/worker/background_worker.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "job_context.hpp"

namespace tolvane_engine {

using worker_detail::JobLoop;
using worker_detail::JobRegistry;
using worker_detail::QueuedRequest;
using worker_detail::SendStatus;

namespace {

std::atomic<std::size_t> threads_left_running{0};

// The repaint callback as the thread sees it: once the handle has ended it calls nothing, so a
// thread left running past its handle never reaches into the window that made the callback.
class RepaintGate {
 public:
  explicit RepaintGate(RepaintCallback repaint) : repaint_(std::move(repaint)) {}
  void call() {
    std::lock_guard lock(mutex_);
    if (repaint_) repaint_();
  }
  void close() {
    std::lock_guard lock(mutex_);
    repaint_ = nullptr;
  }

 private:
  std::mutex mutex_;
  RepaintCallback repaint_;
};

// Set by the thread as its last act.
struct ThreadEnd {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
};

}  // namespace

std::size_t worker_threads_left_running() { return threads_left_running.load(); }

struct BackgroundWorker::Impl {
  std::optional<worker_detail::ChannelSender<QueuedRequest>> requests;
  std::optional<worker_detail::ChannelReceiver<WorkerEvent>> events;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<JobRegistry> registry = std::make_shared<JobRegistry>();
  std::shared_ptr<RepaintGate> repaint;
  std::shared_ptr<ThreadEnd> end = std::make_shared<ThreadEnd>();
  std::atomic<std::uint64_t> next_job_id{1};
  std::thread thread;

  // Order matters: the stop flag first so queued jobs are discarded unrun, tokens next so the
  // running job ends early, then the queues so nothing can block the join. A job that does not
  // end within the grace is left to the process's exit: it holds its own copies of what it reads.
  ~Impl() {
    stop->store(true);
    registry->cancel_all();
    requests.reset();
    events.reset();
    if (repaint) repaint->close();
    if (!thread.joinable()) return;
    std::unique_lock lock(end->mutex);
    if (end->changed.wait_for(lock, kWorkerStopGrace, [this] { return end->ended; })) {
      lock.unlock();
      thread.join();
    } else {
      lock.unlock();
      thread.detach();
      threads_left_running.fetch_add(1);
    }
  }
};

BackgroundWorker::BackgroundWorker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BackgroundWorker::BackgroundWorker(BackgroundWorker&&) noexcept = default;
BackgroundWorker& BackgroundWorker::operator=(BackgroundWorker&&) noexcept = default;
BackgroundWorker::~BackgroundWorker() = default;

base_core::expected<void, std::string> BackgroundWorker::submit(WorkerRequest request) {
  static const std::string kUnavailable = "Background worker is unavailable.";
  if (!impl_ || !impl_->requests) return base_core::unexpected(kUnavailable);
  const std::uint64_t job_id = impl_->next_job_id.fetch_add(1);
  const base_core::CancelToken* token = job_cancel_token(request);
  if (token) impl_->registry->add(job_id, *token);
  switch (impl_->requests->try_send(QueuedRequest{std::move(request), job_id})) {
    case SendStatus::sent:
      return {};
    case SendStatus::full:
      if (token) impl_->registry->remove(job_id);
      return base_core::unexpected(std::string("Background worker queue is busy."));
    case SendStatus::disconnected:
      break;
  }
  if (token) impl_->registry->remove(job_id);
  return base_core::unexpected(kUnavailable);
}

std::optional<WorkerEvent> BackgroundWorker::try_recv_event() {
  if (!impl_ || !impl_->events) return std::nullopt;
  return impl_->events->try_recv();
}

base_core::expected<BackgroundWorker, std::string> spawn_worker(RepaintCallback repaint, WorkerServices services) {
  auto impl = std::make_unique<BackgroundWorker::Impl>();
  auto requests = worker_detail::make_channel<QueuedRequest>(kWorkerRequestCapacity);
  auto events = worker_detail::make_channel<WorkerEvent>(kWorkerEventCapacity);
  impl->repaint = std::make_shared<RepaintGate>(std::move(repaint));
  RepaintCallback gated = [gate = impl->repaint] { gate->call(); };
  JobLoop loop{std::move(requests.receiver), std::move(events.sender), std::move(gated), impl->stop,
               impl->registry, std::move(services)};
  try {
    impl->thread = std::thread([loop = std::move(loop), end = impl->end]() mutable {
      pthread_setname_np(pthread_self(), "tolvane-worker");
      worker_detail::run_job(std::move(loop));
      std::lock_guard lock(end->mutex);
      end->ended = true;
      end->changed.notify_all();
    });
  } catch (const std::system_error& error) {
    return base_core::unexpected("Failed to start worker thread: " + error.code().message());
  }
  impl->requests.emplace(std::move(requests.sender));
  impl->events.emplace(std::move(events.receiver));
  return BackgroundWorker(std::move(impl));
}

}  // namespace tolvane_engine
