/*
 * Thin forwards from a Context to its focus and layer stores, so widget code can query, move, lock
 * or give up keyboard focus by WidgetId while no state is held here.
 */
#include "wenlo_kit/input/focus.hpp"

namespace wenlo_kit::ui_state {

std::optional<WidgetId> focused_id(Context& ctx) { return ctx.focus().focused(); }
bool is_focused(Context& ctx, WidgetId id) { return ctx.focus().is_focused(id); }
bool has_or_had_focus(Context& ctx, WidgetId id) { return ctx.focus().has_or_had_focus(id); }
void cancel_focus_move(Context& ctx) { ctx.focus().cancel_move(); }
void request_focus(Context& ctx, WidgetId id) { ctx.focus().request(id); }
void focus_text_input(Context& ctx, WidgetId id) { ctx.focus().give(id); }
// A segment takes focus under a child id made from "seg" and its index, so the code that draws it
// must derive the same id.
void focus_segment(Context& ctx, WidgetId segments, std::uint64_t index) {
  ctx.focus().request(segments.child("seg", index));
}
// Differs from the horizontal lock only in the third flag, and from the escape variant only in the
// fourth.
void lock_focus_arrows(Context& ctx, WidgetId id) { ctx.focus().set_filter(id, FocusFilter{false, true, true, false}); }
void lock_focus_horizontal_arrows(Context& ctx, WidgetId id) {
  ctx.focus().set_filter(id, FocusFilter{false, true, false, false});
}
void lock_focus_arrows_escape(Context& ctx, WidgetId id) {
  ctx.focus().set_filter(id, FocusFilter{false, true, true, true});
}
void surrender_focus(Context& ctx, WidgetId id) { ctx.focus().surrender(id); }
bool register_modal_layer(Context& ctx, const LayerId& layer) { return ctx.layers().register_modal(layer); }

}  // namespace wenlo_kit::ui_state
