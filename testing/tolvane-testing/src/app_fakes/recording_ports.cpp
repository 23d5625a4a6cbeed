/*
 * Answers dialogs from queues filled beforehand, front first, and notes each question asked; an
 * empty queue means no file chosen or no replacement. The window part hands out pending drops once
 * and counts cancelled closes, clearing the pending close each time.
 */
#include "tolvane_testing/app_fakes/recording_ports.hpp"

#include <utility>

namespace tolvane_testing {

std::optional<std::filesystem::path> ScriptedDialogs::choose_file(const tolvane_app_core::FileDialogRequest& request) {
  requests.push_back(request);
  if (answers.empty()) return std::nullopt;
  auto answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

bool ScriptedDialogs::confirm_replace(const std::filesystem::path& path) {
  replace_questions.push_back(path);
  if (replace_answers.empty()) return false;
  const bool yes = replace_answers.front();
  replace_answers.pop_front();
  return yes;
}

std::vector<tolvane_app_core::DroppedFile> RecordingWindow::dropped_files() { return std::exchange(drops, {}); }

void RecordingWindow::cancel_close() {
  ++cancelled_closes;
  close_pending = false;
}

}  // namespace tolvane_testing
