#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/frame_driver.hpp"

namespace tolvane_app_core {
namespace {

// What the shell draws straight from the UiState. The views change it while they draw, after
// the parts it moves were drawn, so a change shows only in another frame.
std::uint64_t shell_picture(const UiState& s) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(s.modal);
  mix(s.startup_shown);
  mix(s.parked_request.has_value());
  for (const Toast& t : s.toasts) mix(t.id);
  mix(s.toasts.size());
  return h;
}

}  // namespace

void App::frame_state_begin(UiState state) {
  frame_ui = std::move(state);
  actions.clear();
  repaint_wanted = false;
  frame_open = true;
}

UiState App::frame_state_take(ActionList& taken, bool& repaint) {
  UiState state = std::exchange(frame_ui, UiState{});
  taken = std::exchange(actions, ActionList{});
  repaint = std::exchange(repaint_wanted, false);
  return state;
}

void App::frame_state_store(UiState state, ActionList collected, bool repaint) {
  frame_ui = std::move(state);
  actions = std::move(collected);
  repaint_wanted = repaint;
}

UiState App::frame_state_finish(ActionList& taken, bool& repaint) {
  frame_open = false;
  return frame_state_take(taken, repaint);
}

void App::ui(const UiPass& pass, const RootView& view) {
  // A pass after the frame was finished (something drawn later, such as the update dialog,
  // asked for one) starts over from the live state: a pass that draws nothing shows nothing.
  if (pass.index == 0 || !frame_open) {
    frame_picture = shell_picture(live_ui);
    frame_state_begin(std::exchange(live_ui, UiState{}));
  }
  ActionList collected;
  bool repaint = false;
  UiState state = frame_state_take(collected, repaint);
  const std::vector<float> levels = audio->stem_levels(project);
  ActionList recorded;
  if (view) repaint = view(view_model(levels), state, recorded) || repaint;
  for (auto& action : recorded) collected.push_back(std::move(action));
  frame_state_store(std::move(state), std::move(collected), repaint);
  // A pass the toolkit throws away dispatches nothing; its actions go with the final pass.
  if (pass.discarding ? pass.discarding() : pass.will_discard) return;
  ActionList finished;
  live_ui = frame_state_finish(finished, repaint);
  repaint = repaint || !finished.empty() || shell_picture(live_ui) != frame_picture;
  dispatch_ui_actions(std::move(finished));
  if (close_allowed && window) window->close();
  refresh_status();
  if (repaint) (*request_repaint)();
}

void run_frame(App& app, const RootView& view, std::uint32_t passes) {
  app.logic();
  if (passes == 0) passes = 1;
  for (std::uint32_t i = 0; i < passes; ++i) app.ui(UiPass{i, i + 1 < passes}, view);
}

}  // namespace tolvane_app_core
