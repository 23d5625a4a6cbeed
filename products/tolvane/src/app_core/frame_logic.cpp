#include "tolvane_app_core/app.hpp"

#include "base_core/version.hpp"

namespace tolvane_app_core {
namespace {

// A file name may hold a line break or any other control character; the title bar shows one
// line, so each is shown as a space.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
  }
  return out;
}

std::string title_for(std::string_view document_name, bool dirty) {
  if (document_name.empty()) return std::string(base_core::kProductName);
  std::string title = std::string(base_core::kProductName) + " \xC2\xB7 " + one_line(document_name);
  if (dirty) title += " \xE2\x80\xA2";
  return title;
}

}  // namespace

void App::logic() {
  poll_job_messages();
  const Instant now = clock_->now();
  // Nothing wakes the window when a toast expires: its frame is due then.
  if (const auto due = frame_.expire_toasts(now); due && window_)
    window_->request_repaint_after(std::chrono::duration<double>(*due - now).count());
  poll_playback();
  refresh_status();
  document_.keep_snapshot_storage_ready();
  if (window_) {
    if (window_->close_requested() && document_.dirty() && !close_allowed_) {
      window_->cancel_close();
      ui_state().parked_request = open_request::Quit{};
      ui_state().modal = ModalKind::ConfirmLeave;
    }
    // Leaving ends a running transcription: its overlay would hide the question about unsaved
    // work, and with the job forgotten the document can still be saved before the window goes.
    if (ui_state().modal == ModalKind::ConfirmLeave && ui_state().parked_request &&
        std::holds_alternative<open_request::Quit>(*ui_state().parked_request) && jobs_.cancellable()) {
      jobs_.cancel();
      push_toast("Transcription cancelled", ToastLevel::Neutral);
    }
    // Only the first drop counts, and only when it names a file.
    auto dropped = window_->dropped_files();
    if (!dropped.empty() && dropped.front().path) {
      ui_state().startup_shown = false;
      if (document_.dirty()) {
        ui_state().parked_request = open_request::OpenPath{*dropped.front().path};
        ui_state().modal = ModalKind::ConfirmLeave;
      } else {
        open_path(*dropped.front().path);
      }
    }
    if (settings_.take_theme_change()) window_->apply_theme(settings_.theme_key());
  }
  if (frame_.retitle(title_for(document_.name(), document_.dirty())) && window_) window_->set_title(frame_.title());
}

void App::poll_job_messages() {
  // Everything that is there now is taken before the first is applied.
  for (auto& event : jobs_.take_events()) apply_job_message(std::move(event));
}

void App::poll_playback() {
  PlaybackStatus status = audio_->take_status();
  if (status.playing) {
    document_.project().playback_position_ms = status.position_ms;
    document_.project().playing = *status.playing;
  }
  if (status.error) error_text_ = std::move(status.error);
}

void App::push_toast(std::string text, ToastLevel level) { frame_.push_toast(std::move(text), level, clock_->now()); }

}  // namespace tolvane_app_core
