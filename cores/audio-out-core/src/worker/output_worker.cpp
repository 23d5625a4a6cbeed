/*
 * Starts an output stream on a thread of its own and returns a handle that owns that thread. The
 * worker reports its progress over a rendezvous channel while the caller waits within a time
 * budget. A ready worker goes into the handle, a failed one is joined here, and one that overruns
 * the budget is handed to a process-wide owner so the caller need not wait for it. Stopping the
 * handle raises the shared stop signal and then joins.
 */
#include "audio_out_core/output_worker.hpp"

#include <pthread.h>

#include <cstdlib>
#include <system_error>

#include "base_core/owned_threads.hpp"
#include "startup_event.hpp"

namespace audio_out_core {
namespace {

// Workers that outlived their start's budget, joined once they have ended: at the next start and
// at exit. Never destroyed: a worker still stuck in a device call when the process exits must not
// hold the exit up, so it is left running then.
base_core::OwnedThreads& late_workers() {
  static auto* owner = [] {
    auto* threads = new base_core::OwnedThreads();
    // The handler runs at exit, after the static is initialised, so its call to late_workers()
    // does not re-enter this initialiser.
    std::atexit([] { late_workers().join_ended(); });
    return threads;
  }();
  return *owner;
}

}  // namespace

namespace detail {

// With a budget of 1000 ms and StartupBegan after 300 ms, 700 ms remain. The renderer may then
// take 5 s without a deadline, and StartupFinished starts the clock again with the same 700 ms.
base_core::expected<OutputStartupEvent, WaitEnd> wait_for_output_ready(RendezvousReceiver<OutputStartupEvent>& events,
                                                                      std::chrono::milliseconds budget) {
  std::chrono::steady_clock::duration remaining = budget;
  bool timed = true;
  for (;;) {
    const Instant start = std::chrono::steady_clock::now();
    auto event = events.receive(timed ? std::optional(start + remaining) : std::nullopt);
    if (!event) return base_core::unexpected(event.error() == ReceiveError::TimedOut ? WaitEnd::TimedOut : WaitEnd::WorkerEnded);
    // A message can be taken slightly after the deadline, so the rest is held at zero instead of
    // going negative. With zero left, receive still returns a message that is already on offer.
    if (timed) remaining = std::max(remaining - (std::chrono::steady_clock::now() - start), std::chrono::steady_clock::duration{0});
    if (std::holds_alternative<StartupBegan>(*event)) {
      timed = false;
    } else if (std::holds_alternative<StartupFinished>(*event)) {
      timed = true;
    } else {
      return std::move(*event);
    }
  }
}

}  // namespace detail

OutputWorker::OutputWorker(std::shared_ptr<detail::StopSignal> stop, StreamReady ready,
                           std::shared_ptr<StreamStatus> status, std::thread thread)
    : stop_(std::move(stop)), ready_(std::move(ready)), status_(std::move(status)), thread_(std::move(thread)) {}

OutputWorker::OutputWorker(OutputWorker&& other) noexcept = default;

// The current worker is stopped first, because assigning over a joinable std::thread terminates
// the process.
OutputWorker& OutputWorker::operator=(OutputWorker&& other) noexcept {
  if (this != &other) {
    stop();
    stop_ = std::move(other.stop_);
    ready_ = std::move(other.ready_);
    status_ = std::move(other.status_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

OutputWorker::~OutputWorker() { stop(); }

// The signal must be raised before the join, since the worker sleeps on it while its stream plays.
// A second call, or one on a moved-from handle, finds no signal and no joinable thread and does
// nothing.
void OutputWorker::stop() {
  if (stop_) stop_->raise();
  if (thread_.joinable()) thread_.join();
  stop_.reset();
}

base_core::expected<OutputWorker, OutputDeviceError> spawn_output_worker(OutputRequest request, RendererStartup startup,
                                                                         std::chrono::milliseconds budget) {
  // The sending end moves into the worker's closure, so it closes when the thread ends, however it
  // ends. That is how the waiting side notices a worker that left without a message.
  auto [events_in, events_out] = detail::make_rendezvous<detail::OutputStartupEvent>();
  auto stop = std::make_shared<detail::StopSignal>();
  auto status = std::make_shared<StreamStatus>();
  auto ended = base_core::OwnedThreads::make_end_flag();
  late_workers().join_ended();
  std::thread thread;
  try {
    // Everything the worker touches is its own: after a time-out it runs on, a late worker.
    thread = std::thread([request = std::move(request), startup = std::move(startup), events = std::move(events_in), stop,
                          status, ended]() mutable {
      pthread_setname_np(pthread_self(), kWorkerThreadName);
      try {
        detail::run_output_worker(request, startup, events, *stop, status);
      } catch (...) {
        // Ends without a word (a failed allocation while preparing); the waiting side joins it.
      }
      // Set last, once the stream is gone, so a join made after seeing the flag waits only for the
      // closure's captures to be destroyed.
      ended->store(true);
    });
  } catch (const std::system_error& e) {
    return base_core::unexpected(OutputDeviceError::stream("could not spawn output worker: " + e.code().message()));
  }

  auto outcome = detail::wait_for_output_ready(events_out, budget);
  // From here on a send fails at once. A worker that becomes ready just after the time-out learns
  // that nobody took its stream and drops it.
  events_out.close();
  if (!outcome) {
    if (outcome.error() == detail::WaitEnd::TimedOut) {
      stop->raise();
      // The worker may be stuck in a device call, so joining here could block past the budget,
      // while destroying the joinable thread would terminate the process.
      late_workers().adopt(std::move(thread), std::move(ended));
      return base_core::unexpected(OutputDeviceError::start_timed_out(static_cast<std::uint64_t>(budget.count())));
    }
    thread.join();
    return base_core::unexpected(OutputDeviceError::stream("output worker exited before the stream became ready"));
  }
  if (auto* failed = std::get_if<OutputDeviceError>(&*outcome)) {
    // A failure is the worker's last message and its device objects are already released, so this
    // join is short.
    thread.join();
    return base_core::unexpected(std::move(*failed));
  }
  // The wait passes on neither StartupBegan nor StartupFinished, so with the error ruled out only
  // StreamReady is left.
  return OutputWorker(std::move(stop), std::get<StreamReady>(std::move(*outcome)), std::move(status), std::move(thread));
}

}  // namespace audio_out_core
