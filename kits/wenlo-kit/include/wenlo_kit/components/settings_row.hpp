#pragma once
// One line of a settings form: an optional icon, a label with an optional description under it,
// and the caller's control at the right; on a narrow row the control gets a row of its own below.
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// The height the header (icon, label and description) needs at this width.
float settings_row_layout(const Ui& ui, const Theme& theme, IconCode icon, std::string_view label,
                          std::optional<std::string_view> description, float width);
// Draws the header in a rectangle of this width.
void settings_row_ui(Ui& ui, const Theme& theme, IconCode icon, std::string_view label,
                     std::optional<std::string_view> description, float width);

namespace settings_row {

// The text column: exactly `width` wide, the title wrapped, then the description (when not
// empty) at 11 px in its colour, 2 px below.
void label_column(Ui& ui, std::string_view title, Color32 title_color, float width, std::string_view description,
                  Color32 description_color);

Response show_with(Ui& ui, IconCode icon, std::string_view label, std::optional<std::string_view> description,
                   const std::function<void(Ui&)>& control);

// The control closure runs exactly once, in a right-to-left row.
template <class F>
Response show(Ui& ui, IconCode icon, std::string_view label, std::optional<std::string_view> description, F&& control) {
  return show_with(ui, icon, label, description, std::function<void(Ui&)>(std::forward<F>(control)));
}

}  // namespace settings_row
}  // namespace wenlo_kit
