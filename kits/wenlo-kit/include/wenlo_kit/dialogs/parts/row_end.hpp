#pragma once
// A right-to-left area at the end of a row, as high as the row: what goes in it stands at the
// row's right edge, centred on the row (a row's own height is unbounded below it).
#include <algorithm>
#include <utility>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::dialogs {

template <class F>
void row_end(Ui& row, F&& f) {
  Rect r = row.available_rect_before_wrap();
  r.min.y = row.min_rect().min.y;
  r.max.y = r.min.y + std::max(row.min_rect().height(), row.style().spacing.interact_size.y);
  UiBuilder b;
  b.max_rect = r;
  b.layout = Layout::right_to_left(Align::Center);
  Ui child(row, b);
  std::forward<F>(f)(child);
  row.advance_cursor_after_rect(child.min_rect());
}

}  // namespace wenlo_kit::dialogs
