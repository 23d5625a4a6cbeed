/*
 * Runs a frame as logic once, then one or more drawing passes, with effects held back until the
 * last. That pass restores the state, dispatches the gathered actions and only then refreshes the
 * status.
 */
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/frame_driver.hpp"

namespace tolvane_app_core {

void App::ui(const UiPass& pass, const RootView& view) {
  frame_.begin_pass(pass.index);
  const std::vector<float> levels = audio_->stem_levels(document_.project());
  frame_.draw_pass([&](UiState& state, ActionList& recorded) { return view && view(view_model(levels), state, recorded); });
  // A pass the toolkit throws away dispatches nothing; its actions go with the final pass.
  if (pass.discarding ? pass.discarding() : pass.will_discard) return;
  bool repaint = false;
  ActionList finished = frame_.finish(repaint);
  dispatch_ui_actions(std::move(finished));
  if (close_allowed_ && window_) window_->close();
  refresh_status();
  if (repaint) (*request_repaint_)();
}

void run_frame(App& app, const RootView& view, std::uint32_t passes) {
  app.logic();
  if (passes == 0) passes = 1;
  // With three passes the first two are discarded and the third dispatches; zero passes count as
  // one.
  for (std::uint32_t i = 0; i < passes; ++i) app.ui(UiPass{i, i + 1 < passes}, view);
}

}  // namespace tolvane_app_core
