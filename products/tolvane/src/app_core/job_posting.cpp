#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/file_names.hpp"

namespace tolvane_app_core {

void App::post_worker_job(std::string label, std::optional<base_core::CancelToken> token,
                          tolvane_engine::WorkerRequest request) {
  if (auto posted = jobs_.post(std::move(label), std::move(token), std::move(request), clock_->now()); !posted) {
    error_text_ = std::move(posted).error();
    return;
  }
  error_text_.reset();
}

void App::remember_file(const std::filesystem::path& path) {
  // A path typed relative to where Tolvane started names nothing once it runs elsewhere.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::string text = ec ? path.string() : absolute.string();
  // A recent entry that is not UTF-8 could not be stored faithfully nor opened again.
  if (!is_valid_utf8(text)) return;
  settings_.push_recent_file(std::move(text));
  persist_settings();
}

void App::persist_settings() {
  if (auto notice = settings_.persist()) error_text_ = std::move(notice);
}

}  // namespace tolvane_app_core
