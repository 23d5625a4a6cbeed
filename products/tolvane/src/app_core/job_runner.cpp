/*
 * Keeps the record of the one background job the app is following: its ticket, label, cancel
 * token, progress and busy overlay. post hands a request to the worker and makes it the current
 * job, take_events collects what the worker has sent, and owns tells whether an event's ticket
 * belongs to the current job. progress then updates the label and the overlay, and finish or
 * cancel clears the record. The label doubles as the sign that a job is present.
 */
#include "tolvane_app_core/job_runner.hpp"

#include <chrono>
#include <utility>

#include "tolvane_app_core/file_names.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_app_core {
namespace {

constexpr const char* kWorkerUnavailable = "Background worker is unavailable.";
constexpr const char* kWorkerBusy = "Background worker queue is busy.";

// What the busy overlay shows for a decode or transcription job; none for other jobs.
std::optional<BusyOverlay> busy_overlay_record(const tolvane_engine::WorkerRequest& request, const std::string& label,
                                               bool cancellable) {
  if (const auto* decode = std::get_if<tolvane_engine::job::DecodeAudio>(&request.job)) {
    BusyOverlay overlay;
    overlay.label = label;
    overlay.detail = shown_file_name(decode->path);
    overlay.stage = BusyStage{kStageDecode, 0, 0};
    overlay.fraction = 0.03f;
    // Stages for separation are listed only if the job will analyse a full mix with automatic
    // separation on; a drum stem has nothing to separate.
    overlay.separates =
        decode->analyse && decode->input_kind == tolvane_engine::InputKind::AudioMix && decode->options.auto_separate;
    overlay.cancellable = cancellable;
    return overlay;
  }
  if (const auto* transcribe = std::get_if<tolvane_engine::job::Transcribe>(&request.job)) {
    BusyOverlay overlay;
    overlay.label = label;
    overlay.detail = transcribe->title;
    overlay.separates = transcribe->input_kind == tolvane_engine::InputKind::AudioMix && transcribe->options.auto_separate;
    // Reads the flag set just above: a job that separates starts by loading the model, any other
    // goes straight to detection.
    overlay.stage = BusyStage{overlay.separates ? kStageLoadModel : kStageDetect, 0, 0};
    overlay.fraction = 0.05f;
    overlay.cancellable = cancellable;
    return overlay;
  }
  return std::nullopt;
}

}  // namespace

void JobRunner::start_worker(std::function<void()> wake, tolvane_engine::WorkerServices services) {
  auto spawned = tolvane_engine::spawn_worker(std::move(wake), std::move(services));
  // If the spawn fails, worker_ stays empty: post then reports the worker as unavailable and
  // take_events returns nothing.
  if (spawned) worker_.emplace(std::move(*spawned));
}

base_core::expected<void, std::string> JobRunner::post(std::string label, std::optional<base_core::CancelToken> token,
                                                       tolvane_engine::WorkerRequest request, Instant now) {
  if (!worker_) return base_core::unexpected(std::string(kWorkerUnavailable));
  // A save, export or open cannot be called back: replacing its record would drop its result
  // (a saved file the document never learns about), so the new job waits for it instead.
  if (running() && !cancellable_) return base_core::unexpected(std::string(kWorkerBusy));
  // The overlay and the ticket are taken from the request now, because submit moves it away.
  auto overlay = busy_overlay_record(request, label, token.has_value());
  const tolvane_engine::JobTicket ticket = request.ticket;
  // Submitted before the old job is cancelled, so a refused request leaves the running job and its
  // record untouched.
  TRY_VOID(worker_->submit(std::move(request)));
  cancel();
  take_on(ticket, std::move(label), std::move(token), std::move(overlay), now);
  return {};
}

// Overwrites the record without cancelling the token it held, which is why post calls cancel
// first.
void JobRunner::take_on(tolvane_engine::JobTicket ticket, std::string label, std::optional<base_core::CancelToken> token,
                        std::optional<BusyOverlay> overlay, std::optional<Instant> started) {
  label_ = std::move(label);
  ticket_ = ticket;
  cancellable_ = token.has_value();
  cancel_token_ = std::move(token);
  fraction_ = 0.03f;
  overlay_ = std::move(overlay);
  started_ = started;
}

void JobRunner::cancel() {
  request_cancel();
  cancellable_ = false;
  label_.reset();
  fraction_.reset();
  overlay_.reset();
  started_.reset();
}

// Unlike cancel, this drops the token without triggering it, since the work is already over.
void JobRunner::finish() {
  label_.reset();
  fraction_.reset();
  overlay_.reset();
  started_.reset();
  cancel_token_.reset();
  cancellable_ = false;
}

void JobRunner::request_cancel() {
  // The token is taken out of the member before it is triggered, so a second call finds none and
  // does nothing.
  if (auto token = std::exchange(cancel_token_, std::nullopt)) token->cancel();
}

// cancel and finish leave ticket_ as it was, so the label has to be tested too; otherwise a late
// event of an ended job would still match.
bool JobRunner::owns(const tolvane_engine::JobTicket& ticket) const { return label_ && ticket == ticket_; }

// Takes whatever is queued without filtering, so events of a cancelled job can be among them.
std::vector<tolvane_engine::WorkerEvent> JobRunner::take_events() {
  std::vector<tolvane_engine::WorkerEvent> events;
  if (!worker_) return events;
  while (auto event = worker_->try_recv_event()) events.push_back(std::move(*event));
  return events;
}

void JobRunner::progress(tolvane_engine::JobProgress report, Instant now) {
  label_ = report.text;
  fraction_ = report.fraction;
  if (!overlay_) return;
  float elapsed = 0.0f;
  if (started_) elapsed = std::chrono::duration<float>(now - *started_).count();
  // The separation this job meant to run cannot: the overlay stops listing its stages.
  if (report.stage == tolvane_engine::JobStage::SeparationUnavailable) overlay_->separates = false;
  // The stage is read from the report before its text is moved into the label.
  overlay_->stage = BusyStage::of(report);
  overlay_->fraction = report.fraction;
  overlay_->label = std::move(report.text);
  overlay_->elapsed_s = elapsed;
}

void JobRunner::show_overlay(std::optional<BusyOverlay> overlay, std::optional<Instant> since) {
  overlay_ = std::move(overlay);
  // Without a new start time the old one stays, so the elapsed time runs on across a change of
  // overlay.
  if (since) started_ = since;
}

}  // namespace tolvane_app_core
