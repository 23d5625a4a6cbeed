#pragma once
// Dialogs answered from a script, a window that records what the App sends it, and a clock a
// test moves by hand.
#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tolvane_app_core/ports/clock_port.hpp"
#include "tolvane_app_core/ports/dialog_port.hpp"
#include "tolvane_app_core/ports/window_port.hpp"

namespace tolvane_testing {

class ScriptedDialogs final : public tolvane_app_core::DialogPort {
 public:
  std::optional<std::filesystem::path> choose_file(const tolvane_app_core::FileDialogRequest& request) override;
  bool confirm_replace(const std::filesystem::path& path) override;

  // Answers in order; an empty queue (or none) cancels the dialog.
  std::deque<std::optional<std::filesystem::path>> answers;
  std::deque<bool> replace_answers;  // empty: refuse
  std::vector<tolvane_app_core::FileDialogRequest> requests;
  std::vector<std::filesystem::path> replace_questions;
};

class RecordingWindow final : public tolvane_app_core::WindowPort {
 public:
  bool close_requested() override { return close_pending; }
  std::vector<tolvane_app_core::DroppedFile> dropped_files() override;
  void cancel_close() override;
  void close() override { ++closes; }
  void set_title(const std::string& title) override { titles.push_back(title); }
  void apply_theme(tolvane_app_core::ThemeKey key) override { themes.push_back(key); }
  void request_repaint() override { repaints.fetch_add(1); }
  void request_repaint_after(double seconds) override { repaints_after.push_back(seconds); }

  bool close_pending = false;  // cleared by cancel_close
  std::vector<tolvane_app_core::DroppedFile> drops;  // handed out once
  int cancelled_closes = 0;
  int closes = 0;
  std::vector<std::string> titles;
  std::vector<tolvane_app_core::ThemeKey> themes;
  std::atomic<int> repaints{0};
  std::vector<double> repaints_after;
};

class ManualClock final : public tolvane_app_core::ClockPort {
 public:
  tolvane_app_core::Instant now() override { return at; }
  void advance_ms(std::int64_t ms) { at += std::chrono::milliseconds(ms); }
  tolvane_app_core::Instant at = tolvane_app_core::Instant{} + std::chrono::hours(1);
};

}  // namespace tolvane_testing
