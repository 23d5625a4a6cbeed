#pragma once
// A frame holding one horizontal row of exactly a given height, for strips of controls.
#include <utility>

#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

// Shows the frame and in it runs content(row, settings) in a row whose minimum and maximum
// height are both row_height, vertically centred, right to left when the ui's layout prefers
// it (a right-to-left row, or a column aligned to the right). Returns the frame's response.
template <class Settings, class F>
Response kit_row_scope(const Frame& frame, Ui& ui, F&& content, float row_height, const Settings& settings) {
  const Layout& l = ui.layout();
  const bool rtl = l.main_dir == Direction::RightToLeft || (!l.is_horizontal() && l.cross_align == Align::Max);
  return frame
      .show(ui,
            [&](Ui& inner) {
              inner.with_layout(rtl ? Layout::right_to_left(Align::Center) : Layout::left_to_right(Align::Center),
                                [&](Ui& row) {
                                  row.set_min_height(row_height);
                                  row.set_max_height(row_height);
                                  content(row, settings);
                                });
            })
      .response;
}

}  // namespace wenlo_kit
