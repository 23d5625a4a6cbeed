#pragma once
// The painters the sheet places around a dialog's content: the header (icon tile, title,
// subtitle, close button, rule), the footer (rule, tinted panel, the dialog's row, and the
// measure of its own height) and the close buttons.
#include <functional>
#include <optional>
#include <string_view>

#include "wenlo_kit/dialogs/surface/sheet.hpp"

namespace wenlo_kit::dialogs::frame {

struct HeaderLayout {
  float height = 0.0f;      // the header with its rule
  float body_top = 22.0f;   // the body's top margin below it
};
HeaderLayout header(Ui& ui, const SheetSpec& spec, const Theme& theme, float width, bool& closed);

// The footer under the body: the content runs in a child area body_width wide and at least a
// row high. Its measured height (at least 58) is stored under footer_key when it moved by more
// than 0.5 px from previous.
void footer(Ui& ui, float width, float body_width, Vec2 item_spacing, WidgetId footer_key, float previous,
            const Theme& theme, const std::function<void(Ui&)>& content);

// The 28 px ghost close cross; sets closed when clicked.
void close_icon_button(Ui& ui, std::string_view label, bool& closed);
// The close button 10 px inside the card's top-right corner, for sheets without a header.
void overlay_icon_button(Ui& ui, const Rect& card, std::string_view label, bool& closed);

}  // namespace wenlo_kit::dialogs::frame
