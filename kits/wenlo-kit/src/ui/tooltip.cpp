/*
 * Shows a text beside the pointer once it has rested on a widget for the style's delay. It is
 * called each frame with the widget's response; the moment the rest began is kept in memory under
 * the widget's id, as the function itself holds no state.
 */
#include "wenlo_kit/ui/tooltip.hpp"

#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

void show_hover_tooltip(Ui& ui, const Response& response, std::string_view text) {
  Context& ctx = ui.ctx();
  const WidgetId since_id = response.id.child("tooltip-since");
  const auto pointer = ctx.input().latest_pos();
  if (!response.hovered() || text.empty() || !pointer || ctx.input().any_button_down()) {
    // Forgetting the start makes the next hover wait the full delay again.
    ctx.memory().remove<double>(since_id);
    return;
  }
  const double now = ctx.time();
  // The rest starts again whenever the pointer moves.
  if (ctx.input().pointer_delta() != Vec2{}) ctx.memory().remove<double>(since_id);
  const double since = ctx.memory().get_or<double>(since_id, now);
  ctx.memory().put<double>(since_id, since);
  // With a delay of 0.5, a start at 10.0 and now at 10.2, 0.3 remain.
  const double wait = static_cast<double>(ui.style().interaction.tooltip_delay) - (now - since);
  if (wait > 0) {
    // A resting pointer sends no events, so the frame that shows the tooltip has to be scheduled.
    ctx.request_repaint_after(wait);
    return;
  }
  const Theme t = theme::of_ui(ui);
  Area(response.id.child("tooltip"))
      .order(Order::Tooltip)
      .fixed_pos(*pointer + Vec2{12, 18})
      .interactable(false)
      .show(ctx, [&](Ui& tip) {
        Frame::popup(tip.style())
            .with_fill(t.surface)
            .with_stroke(Stroke{1, t.border})
            .with_corner_radius(CornerRadius::same(6))
            .with_inner_margin(Margin::symmetric(8, 5))
            .show(tip, [&](Ui& inner) { inner.label(std::string(text), FontId::proportional(12), t.text); });
      });
}

}  // namespace wenlo_kit
