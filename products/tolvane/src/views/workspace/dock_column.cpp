/*
 * Fills the column with the mixer panel inside a 10-point margin, giving it a fixed-size child Ui
 * that lays out downwards.
 */
#include <algorithm>

#include "tolvane_views/workspace/mixer.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace tolvane_views::workspace {

using namespace wenlo_kit;

void dock_column(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                 tolvane_app_core::ActionList& actions, const Theme&) {
  // The 20 points taken off are the 10-point margin on both sides: 300 by 400 free leaves 280 by
  // 380.
  const Vec2 inner_size = (ui.available_size() - Vec2{20.0f, 20.0f}).max(Vec2{220.0f, 160.0f});
  Frame::none().with_inner_margin(Margin::same(10.0f)).show(ui, [&](Ui& inner) {
    inner.set_min_size(inner_size);
    UiBuilder b;
    b.max_rect = Rect::from_min_size(inner.available_rect_before_wrap().min, inner_size);
    b.layout = Layout::top_down(Align::Min);
    Ui content(inner, b);
    mixer::mixer_panel(content, view, state, actions);
  });
}

}  // namespace tolvane_views::workspace
