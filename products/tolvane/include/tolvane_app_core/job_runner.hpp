#pragma once
// The background worker and the one job the App waits for: its ticket, label, progress, cancel
// token and the busy overlay it shows. Events of any other job are not its business.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "tolvane_app_core/busy_stage.hpp"
#include "tolvane_app_core/ports/clock_port.hpp"
#include "tolvane_engine/worker/background_worker.hpp"

namespace tolvane_app_core {

class JobRunner {
 public:
  // Starts the worker thread; `wake` runs on it whenever it queues an event. A worker that
  // cannot start leaves every later post to fail.
  void start_worker(std::function<void()> wake, tolvane_engine::WorkerServices services);

  // The serial of a new job, and of the newest one handed out.
  std::uint64_t next_serial() { return ++serial_counter_; }
  std::uint64_t last_serial() const { return serial_counter_; }

  // Sends the request and takes the job on (a running one is cancelled first); the text to
  // show when no worker runs, a job that cannot be called back still runs, or the queue refuses.
  base_core::expected<void, std::string> post(std::string label, std::optional<base_core::CancelToken> token,
                                              tolvane_engine::WorkerRequest request, Instant now);
  // Takes on a job the worker was sent in place of the one before, which is not cancelled.
  void take_on(tolvane_engine::JobTicket ticket, std::string label, std::optional<base_core::CancelToken> token,
               std::optional<BusyOverlay> overlay, std::optional<Instant> started);
  // Cancels the running job through its token and forgets it.
  void cancel();
  // Forgets the job the worker is done with.
  void finish();
  // Asks the job to stop through its token; it runs until the worker says it stopped.
  void request_cancel();

  bool running() const { return label_.has_value(); }
  // The running job was posted with a token.
  bool cancellable() const { return cancellable_; }
  // Whether an event with this ticket is of the running job.
  bool owns(const tolvane_engine::JobTicket& ticket) const;
  const tolvane_engine::JobTicket& ticket() const { return ticket_; }
  // Everything the worker queued up to now, in order.
  std::vector<tolvane_engine::WorkerEvent> take_events();

  // A stage of the running job: its words become the label, its fraction the job's; the overlay
  // takes the stage from the report's data and the elapsed time from `now`.
  void progress(tolvane_engine::JobProgress report, Instant now);
  const std::optional<std::string>& label() const { return label_; }
  std::optional<float> fraction() const { return fraction_; }
  const std::optional<base_core::CancelToken>& cancel_token() const { return cancel_token_; }

  const BusyOverlay* overlay() const { return overlay_ ? &*overlay_ : nullptr; }
  BusyOverlay* overlay() { return overlay_ ? &*overlay_ : nullptr; }
  // Shows (or hides) the overlay; `since`, when given, is where its elapsed time counts from.
  void show_overlay(std::optional<BusyOverlay> overlay, std::optional<Instant> since = std::nullopt);

 private:
  std::uint64_t serial_counter_ = 0;
  tolvane_engine::JobTicket ticket_{0, 0};
  std::optional<std::string> label_;
  std::optional<float> fraction_;
  std::optional<Instant> started_;
  std::optional<base_core::CancelToken> cancel_token_;
  // The cancel action takes the token, not this.
  bool cancellable_ = false;
  std::optional<BusyOverlay> overlay_;
  // Last: stop flag, jobs cancelled, queues closed, thread joined before the rest goes.
  std::optional<tolvane_engine::BackgroundWorker> worker_;
};

}  // namespace tolvane_app_core
