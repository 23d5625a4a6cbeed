#pragma once
// Kit popups: at most one open at a time (menus included), shown in a foreground area under the
// widget that opened it, moved left where it would leave the window. A press outside both the
// popup and that widget, or Escape, closes it.
#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit::popup {

bool is_open(Context& ctx, WidgetId popup);
void open(Context& ctx, WidgetId popup);
void close(Context& ctx, WidgetId popup);  // only when it is the open one
void toggle(Context& ctx, WidgetId popup);
// A kit popup or one of Dear ImGui's is open.
bool any_open(Context& ctx);
// The area rectangle the open popup had in its last showing (nothing before it was shown).
std::optional<Rect> last_rect(const Context& ctx, WidgetId popup);

namespace detail {
// Closes the popup on Escape or a press outside it and the widget; remembers its rectangle.
void after_show(Context& ctx, WidgetId popup, const Rect& widget, const Rect& area);
}  // namespace detail

// While the popup is open: its content in the style's popup frame, width fixed to `width`
// (menu width of the style when absent), under the widget's left edge. The content's result
// when shown this frame.
template <class F>
auto below_widget(Ui& ui, WidgetId popup_id, const Response& widget, StyleRef style, std::optional<float> width,
                  F&& content) {
  using R = std::invoke_result_t<F, Ui&>;
  using Out = std::conditional_t<std::is_void_v<R>, bool, R>;
  std::optional<Out> out;
  Context& ctx = ui.ctx();
  if (!is_open(ctx, popup_id)) return out;
  const float w = width.value_or(style->spacing.menu_width);
  // Kept inside the window: an anchor near the right edge opens its popup leftwards, by the
  // width it took when last shown (content wider than `width` widens it).
  const Rect screen = ctx.screen_rect();
  const std::optional<Rect> last = last_rect(ctx, popup_id);
  const float shown_w = last ? std::max(w, last->width()) : w;
  const float x = std::clamp(widget.rect.left(), screen.left(), std::max(screen.right() - shown_w, screen.left()));
  const Vec2 pos{x, widget.rect.bottom() + 4.0f};
  const auto shown = Area(popup_id).order(Order::Foreground).fixed_pos(pos).show(ctx, [&](Ui& area) {
    area.set_style(style);
    const Frame frame = Frame::popup(*style);
    return frame.show(area, [&](Ui& inner) {
      const float content_w = std::max(w - frame.inner_margin.sum().x, 0.0f);
      inner.set_width(content_w);
      if constexpr (std::is_void_v<R>) {
        content(inner);
        return true;
      } else {
        return content(inner);
      }
    }).inner;
  });
  detail::after_show(ctx, popup_id, widget.rect, shown.response.rect);
  out = shown.inner;
  return out;
}

}  // namespace wenlo_kit::popup
