#pragma once
// The window's UI state between frames, its double buffer across the ui passes of one frame,
// the toasts it shows and the title it last gave the window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tolvane_app_core/ports/clock_port.hpp"
#include "tolvane_app_core/ui_action.hpp"
#include "tolvane_app_core/ui_state.hpp"

namespace tolvane_app_core {

class UiFrame {
 public:
  // The state between frames: what the next frame starts from and what dispatch changes.
  UiState& live() { return live_; }
  const UiState& live() const { return live_; }

  // Pass `index` of a frame. The first pass, or a pass after the frame finished (something
  // drawn later asked for one), starts over from the live state.
  void begin_pass(std::uint32_t index);
  // Draws one pass on the frame's state; its actions follow those of the earlier passes, and
  // `draw` returns true when it wants another frame.
  void draw_pass(const std::function<bool(UiState& state, ActionList& actions)>& draw);
  // Ends the frame: its state goes live. The actions of its passes in recording order; `repaint`
  // says whether a pass asked for a frame, actions are to run or what the shell drew changed.
  ActionList finish(bool& repaint);
  // Between the first pass of a frame and its finish.
  bool is_open() const { return open_; }

  // Drops the oldest toasts beyond the limit.
  void push_toast(std::string text, ToastLevel level, Instant now);
  // Drops the toasts whose time is up; when the next of the others goes, if any.
  std::optional<Instant> expire_toasts(Instant now);

  // True when `title` differs from the one the window was last given, which it becomes.
  bool retitle(std::string title);
  const std::string& title() const { return title_; }

 private:
  UiState live_;
  // The frame's state while its passes draw, with what they recorded.
  UiState drawn_;
  ActionList actions_;
  bool repaint_ = false;
  bool open_ = false;
  std::uint64_t picture_ = 0;  // what the shell drew of the live state when the frame began
  std::uint64_t toast_counter_ = 1;
  std::string title_;
};

}  // namespace tolvane_app_core
