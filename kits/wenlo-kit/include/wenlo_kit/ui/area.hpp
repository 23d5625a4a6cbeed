#pragma once
// A layered area: a ui in a layer of its own (a popup, a modal, a tooltip), sized to its content.
// A new area measures its content first in a hidden frame (Dear ImGui's auto-fit frame): that
// frame's ui is a sizing pass and shows nothing.
#include <optional>
#include <type_traits>
#include <utility>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

class Area {
public:
  explicit Area(WidgetId id) : id_(id) {}
  Area& order(Order o) { order_ = o; return *this; }
  // Where the pivot point of the area goes, in window points.
  Area& fixed_pos(Vec2 pos) { pos_ = pos; return *this; }
  Area& pivot(Align2 pivot) { pivot_ = pivot; return *this; }
  // A non-interactable area never takes the pointer from the layers below it.
  Area& interactable(bool on) { interactable_ = on; return *this; }
  LayerId layer() const { return LayerId{order_, id_}; }

  template <class F>
  auto show(Context& ctx, F&& f) const {
    AreaScope scope = ctx.begin_area(layer(), pos_, pivot_, interactable_);
    Ui ui(ctx, scope.layer, id_, scope.max_rect, ctx.style());
    using R = std::invoke_result_t<F, Ui&>;
    if constexpr (std::is_void_v<R>) {
      f(ui);
      ctx.end_area(scope, ui.min_rect());
      return InnerResponse<void>{finish(ctx, ui)};
    } else {
      R r = f(ui);
      ctx.end_area(scope, ui.min_rect());
      return InnerResponse<R>{std::move(r), finish(ctx, ui)};
    }
  }

private:
  Response finish(Context& ctx, Ui& ui) const {
    return ctx.interact(layer(), id_, ui.min_rect(), ctx.screen_rect(), Sense::hover(), true);
  }

  WidgetId id_;
  Order order_ = Order::Foreground;
  std::optional<Vec2> pos_;
  Align2 pivot_ = Align2::left_top();
  bool interactable_ = true;
};

}  // namespace wenlo_kit
