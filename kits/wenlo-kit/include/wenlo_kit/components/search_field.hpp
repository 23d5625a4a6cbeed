#pragma once
// The kit's search field: a rounded box with a magnifier, a one-line text input, a placeholder,
// a clear button while there is text, and an optional key hint. Escape clears the text (then
// leaves the field), except while an input method is composing.
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct SearchField {
  std::optional<float> width = std::nullopt;  // 280 when absent
  std::string_view id_source = {};
  std::string& text;
  std::string_view placeholder = {};
  std::string_view clear_label = {};
  std::optional<std::string_view> label = std::nullopt;  // accessible name; the placeholder otherwise
  std::optional<std::string_view> hint = std::nullopt;   // key hint while empty and unfocused
  ControlSize size = ControlSize::Default;
  std::optional<WidgetId> id = std::nullopt;  // the field's id instead of the ui's id / id_source
};

struct SearchFieldOutput {
  Response response;     // the text input's; changed also when the field cleared the text
  bool cleared = false;  // by Escape or the clear button, this frame
};

SearchFieldOutput search_field_ui(const SearchField& field, Ui& ui);

namespace search_field {

// The desired width raised to the minimum, but never past what the layout has room for.
float field_width(const Ui& ui, float desired, float minimum);
// Empties the text; while it is being edited the editor's undo brings it back.
void clear_text(Ui& ui, WidgetId input, std::string& text);
// The key-cap chip of a hint, right-aligned at right_x; returns its width.
float paint_hint(Painter& painter, const Theme& theme, float right_x, float center_y, std::string_view text);
void paint_hint_cap(Painter& painter, const Theme& theme, const Rect& rect);

}  // namespace search_field
}  // namespace wenlo_kit
