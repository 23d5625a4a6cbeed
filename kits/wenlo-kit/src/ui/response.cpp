/*
 * Merges the responses of two widgets so that a caller can treat them as one: areas are united and
 * flags hold if either side has them.
 */
#include "wenlo_kit/ui/response.hpp"

namespace wenlo_kit {

Response Response::union_with(const Response& o) const {
  // Starting from a copy means that fields not merged below, such as the id, come from the left
  // side.
  Response r = *this;
  r.rect = rect.union_with(o.rect);
  r.interact_rect = interact_rect.union_with(o.interact_rect);
  r.sense = sense | o.sense;
  r.enabled = enabled || o.enabled;
  r.contains_pointer = contains_pointer || o.contains_pointer;
  r.hovered_flag = hovered_flag || o.hovered_flag;
  for (int i = 0; i < kPointerButtons; ++i) r.clicked_by[i] = clicked_by[i] || o.clicked_by[i];
  r.fake_primary_click = fake_primary_click || o.fake_primary_click;
  r.double_clicked_flag = double_clicked_flag || o.double_clicked_flag;
  r.pointer_down_on = pointer_down_on || o.pointer_down_on;
  r.drag_started_flag = drag_started_flag || o.drag_started_flag;
  r.dragged_flag = dragged_flag || o.dragged_flag;
  r.drag_stopped_flag = drag_stopped_flag || o.drag_stopped_flag;
  // Deltas are not summed: if both sides are dragged, by 3 and 5, the result is 3.
  r.drag_delta_value = dragged_flag ? drag_delta_value : o.drag_delta_value;
  r.has_focus_flag = has_focus_flag || o.has_focus_flag;
  r.gained_focus_flag = gained_focus_flag || o.gained_focus_flag;
  r.lost_focus_flag = lost_focus_flag || o.lost_focus_flag;
  r.changed_flag = changed_flag || o.changed_flag;
  return r;
}

}  // namespace wenlo_kit
