#pragma once
// Thin separators between groups of widgets.
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// A 13 x 18 px slot that senses nothing, with a 1 px vertical line in the border colour.
Response vertical_separator(Ui& ui);
// A row of the available width, 1 px high, filled with the border colour.
void separator_line(Ui& ui, const Theme& theme);

}  // namespace wenlo_kit
