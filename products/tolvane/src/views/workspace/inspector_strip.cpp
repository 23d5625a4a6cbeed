/*
 * Wraps the inspector row in a full-width frame, tinted with the accent while hits are selected
 * and plain otherwise.
 */
#include "tolvane_views/workspace/inspector.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace tolvane_views::workspace {

using namespace wenlo_kit;

void inspector_strip(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                     tolvane_app_core::ActionList& actions) {
  const Theme t = theme::of_ui(ui);
  // Asks selected_ids, as inspector_view does, instead of testing state.selection. Tint and row
  // content thus agree even when the selection holds ids that are gone from the score.
  const bool selected = !inspector::selected_ids(*view.project, state).empty();
  const Frame frame =
      selected ? Frame::none()
                     .with_fill(color::mix(t.bg, t.accent, t.dark ? 0.12f : 0.08f))
                     .with_inner_margin(Margin::symmetric(10.0f, 5.0f))
               : Frame::none().with_fill(t.bg).with_inner_margin(Margin::symmetric(12.0f, 5.0f));
  frame.show(ui, [&](Ui& inner) {
    inner.set_min_width(inner.available_width());
    inspector::inspector_view(inner, view, state, actions);
  });
}

}  // namespace tolvane_views::workspace
