#pragma once
// Keyboard focus and modal layers as the kit's widgets ask for them.
#include <cstdint>
#include <optional>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit::ui_state {

std::optional<WidgetId> focused_id(Context& ctx);
bool is_focused(Context& ctx, WidgetId id);
// Focused now; while no widget has focus, focused in the previous frame.
bool has_or_had_focus(Context& ctx, WidgetId id);
// Drops a pending Tab, arrow or Escape focus move.
void cancel_focus_move(Context& ctx);
// Drops a pending move and focuses id at once.
void request_focus(Context& ctx, WidgetId id);
// Focuses id at once, keeping a pending move.
void focus_text_input(Context& ctx, WidgetId id);
// Focuses segments / ("seg", index), dropping a pending move.
void focus_segment(Context& ctx, WidgetId segments, std::uint64_t index);
// Focus lock filters, set in every frame in which the widget has focus.
void lock_focus_arrows(Context& ctx, WidgetId id);             // all four arrows
void lock_focus_horizontal_arrows(Context& ctx, WidgetId id);  // Left and Right
void lock_focus_arrows_escape(Context& ctx, WidgetId id);      // all four arrows and Escape
void surrender_focus(Context& ctx, WidgetId id);
// Registers the layer as a modal layer of this frame; true when it is the top modal layer,
// which the previous frame's registrations decide (so false in a modal's first frame).
bool register_modal_layer(Context& ctx, const LayerId& layer);

}  // namespace wenlo_kit::ui_state
