#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/file_names.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace tolvane_app_core {
namespace {

constexpr const char* kWorkerUnavailable = "Background worker is unavailable.";
constexpr const char* kWorkerBusy = "Background worker queue is busy.";

}  // namespace

std::optional<BusyOverlay> busy_overlay_record(const tolvane_engine::WorkerRequest& request, const std::string& label,
                                               bool cancellable) {
  if (const auto* decode = std::get_if<tolvane_engine::job::DecodeAudio>(&request.job)) {
    BusyOverlay overlay;
    overlay.label = label;
    overlay.detail = shown_file_name(decode->path);
    overlay.stage = BusyStage{kStageDecode, 0, 0};
    overlay.fraction = 0.03f;
    overlay.separates =
        decode->analyse && decode->input_kind == tolvane_engine::kInputFullMix && decode->options.auto_separate;
    overlay.cancellable = cancellable;
    return overlay;
  }
  if (const auto* transcribe = std::get_if<tolvane_engine::job::Transcribe>(&request.job)) {
    BusyOverlay overlay;
    overlay.label = label;
    overlay.detail = transcribe->title;
    overlay.separates = transcribe->input_kind == tolvane_engine::kInputFullMix && transcribe->options.auto_separate;
    overlay.stage = BusyStage{overlay.separates ? kStageLoadModel : kStageDetect, 0, 0};
    overlay.fraction = 0.05f;
    overlay.cancellable = cancellable;
    return overlay;
  }
  return std::nullopt;
}

void App::post_worker_job(std::uint64_t generation, std::uint64_t id, std::string label,
                          std::optional<base_core::CancelToken> token, tolvane_engine::WorkerRequest request) {
  if (!worker) {
    error_text = kWorkerUnavailable;
    return;
  }
  // A save, export or open cannot be called back: replacing its record would drop its result
  // (a saved file the document never learns about), so the new job waits for it instead.
  if (job_running() && !job_cancellable) {
    error_text = kWorkerBusy;
    return;
  }
  auto overlay = busy_overlay_record(request, label, token.has_value());
  if (auto sent = worker->submit(std::move(request)); !sent) {
    error_text = std::move(sent).error();
    return;
  }
  cancel_job();
  job_label = std::move(label);
  job_generation = generation;
  job_id = id;
  job_cancellable = token.has_value();
  cancel_token = std::move(token);
  job_progress = 0.03f;
  busy = std::move(overlay);
  job_started = clock->now();
  error_text.reset();
}

void App::cancel_job() {
  if (auto token = std::exchange(cancel_token, std::nullopt)) token->cancel();
  job_cancellable = false;
  job_label.reset();
  job_progress.reset();
  busy.reset();
  job_started.reset();
}

void App::remember_file(const std::filesystem::path& path) {
  // A path typed relative to where Tolvane started names nothing once it runs elsewhere.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::string text = ec ? path.string() : absolute.string();
  // A recent entry that is not UTF-8 could not be stored faithfully nor opened again.
  if (!is_valid_utf8(text)) return;
  settings.push_recent_file(std::move(text));
  persist_settings();
}

void App::persist_settings() {
  if (auto notice = settings_store.store_and_report(settings)) error_text = std::move(notice);
}

}  // namespace tolvane_app_core
