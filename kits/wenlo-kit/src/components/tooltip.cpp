/*
 * Shows a small text box near the pointer once it has rested on a widget for the style's delay.
 * The start of the rest is kept in the context's memory under an id derived from the widget's, so
 * callers need to call this each frame with a stable response id. Leaving the widget or pressing a
 * button clears that time.
 */
#include "wenlo_kit/components/tooltip.hpp"

#include <algorithm>

#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

void show_hover_tooltip(Ui& ui, const Response& response, std::string_view text) {
  Context& ctx = ui.ctx();
  const WidgetId since_id = response.id.child("tooltip-since");
  const auto pointer = ctx.input().latest_pos();
  if (!response.hovered() || text.empty() || !pointer || ctx.input().any_button_down()) {
    ctx.memory().remove<double>(since_id);
    return;
  }
  const double now = ctx.time();
  // The rest starts again whenever the pointer moves.
  if (ctx.input().pointer_delta() != Vec2{}) ctx.memory().remove<double>(since_id);
  // After a removal this falls back to now, so the full delay starts over. With a delay of 0.5,
  // since 10.0 and now 10.2, the wait is 0.3.
  const double since = ctx.memory().get_or<double>(since_id, now);
  ctx.memory().put<double>(since_id, since);
  const double wait = static_cast<double>(ui.style().interaction.tooltip_delay) - (now - since);
  if (wait > 0) {
    // Asks for a frame when the delay runs out, so the tooltip can appear although nothing else
    // changes.
    ctx.request_repaint_after(wait);
    return;
  }
  const Theme t = theme::of_ui(ui);
  const FontId font = FontId::proportional(12);
  // Beside the pointer, but kept on the screen: the hint of a control at the window's right or
  // bottom edge would otherwise run off it.
  const Vec2 size = ui.painter().layout(std::string(text), font, t.text)->size + Vec2{18, 12};
  const Rect screen = ctx.screen_rect();
  Vec2 pos = *pointer + Vec2{12, 18};
  if (pos.x + size.x > screen.right() - 4) pos.x = std::max(screen.left() + 4, screen.right() - 4 - size.x);
  // Flips above the pointer instead of sliding up over it. With the bottom at 600, the pointer at
  // 590 and a height of 26, y becomes 556.
  if (pos.y + size.y > screen.bottom() - 4) pos.y = std::max(screen.top() + 4, pointer->y - 8 - size.y);
  Area(response.id.child("tooltip"))
      .order(Order::Tooltip)
      .fixed_pos(pos)
      .interactable(false)
      .show(ctx, [&](Ui& tip) {
        Frame::popup(tip.style())
            .with_fill(t.surface)
            .with_stroke(Stroke{1, t.border})
            .with_corner_radius(CornerRadius::same(6))
            .with_inner_margin(Margin::symmetric(8, 5))
            .show(tip, [&](Ui& inner) { inner.label(std::string(text), font, t.text); });
      });
}

}  // namespace wenlo_kit
