/*
 * Draws thin dividers in the theme's border colour, one upright and one flat. Both take their
 * layout space even when they are off screen, so scrolling does not shift their neighbours.
 */
#include "wenlo_kit/components/separators.hpp"

#include <algorithm>

#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

Response vertical_separator(Ui& ui) {
  auto [rect, response] = ui.allocate_exact_size({13.0f, 18.0f}, Sense::hover());
  if (ui.is_rect_visible(rect)) {
    const Theme t = theme::of_ui(ui);
    const float x = rect.center().x;
    ui.painter().line_segment({x, rect.top() + 1.0f}, {x, rect.bottom() - 1.0f}, Stroke{1.0f, t.border});
  }
  return response;
}

void separator_line(Ui& ui, const Theme& theme) {
  // The width is kept at 1 or more when no room is left.
  auto [rect, response] = ui.allocate_exact_size({std::max(ui.available_width(), 1.0f), 1.0f}, Sense::hover());
  if (ui.is_rect_visible(rect)) ui.painter().rect_filled(rect, CornerRadius{}, theme.border);
}

}  // namespace wenlo_kit
