#pragma once
// A frame around a child ui: margins, fill, outline, corner radius and shadow, painted below the
// content into a slot reserved before the content, once the content's size is known.
#include <type_traits>
#include <utility>
#include <vector>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct Frame {
  Margin inner_margin;
  Margin outer_margin;
  CornerRadius corner_radius;
  Color32 fill;
  Stroke stroke;  // inside the frame's edge
  Shadow shadow;

  static Frame none() { return {}; }
  // The style's window look: window fill, outline, corner radius, shadow and margin.
  static Frame window(const KitStyle& style);
  // The style's popup look: menu margin and corner radius, popup shadow.
  static Frame popup(const KitStyle& style);
  Frame& with_inner_margin(Margin m) { inner_margin = m; return *this; }
  Frame& with_fill(Color32 c) { fill = c; return *this; }
  Frame& with_stroke(Stroke s) { stroke = s; return *this; }
  Frame& with_corner_radius(CornerRadius r) { corner_radius = r; return *this; }

  // The shapes of a frame around rect (the rect with its inner margin, not the outer one).
  std::vector<Shape> shapes(const Rect& rect) const;

  template <class F>
  auto show(Ui& ui, F&& f) const {
    Painter painter = ui.painter();
    const PainterSlot slot = painter.reserve();
    const Rect outer = ui.available_rect_before_wrap();
    UiBuilder b;
    b.max_rect = inner_margin.shrink(outer_margin.shrink(outer));
    Ui child(ui, b);
    using R = std::invoke_result_t<F, Ui&>;
    if constexpr (std::is_void_v<R>) {
      f(child);
      return InnerResponse<void>{finish(ui, child, painter, slot)};
    } else {
      R r = f(child);
      return InnerResponse<R>{std::move(r), finish(ui, child, painter, slot)};
    }
  }

private:
  Response finish(Ui& ui, Ui& child, Painter& painter, const PainterSlot& slot) const {
    const Rect frame_rect = inner_margin.expand(child.min_rect());
    ui.advance_cursor_after_rect(outer_margin.expand(frame_rect));
    painter.fill(slot, shapes(frame_rect));
    return ui.interact(frame_rect, child.id(), Sense::hover());
  }
};

}  // namespace wenlo_kit
