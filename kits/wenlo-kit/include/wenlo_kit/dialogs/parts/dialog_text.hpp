#pragma once
// Texts and small marks the dialogs lay out: a label wrapping at the available width, a line
// of the proportional or strong family at a size, and the spinner of running work.
#include <string_view>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::dialogs {

constexpr FontId regular(float size) { return FontId::proportional(size); }
constexpr FontId strong(float size) { return FontId{size, FontFamily::Emphasis}; }
constexpr FontId mono(float size) { return FontId::monospace(size); }

// The text wrapped at the ui's available width, as one label widget.
Response wrapped_text(Ui& ui, std::string_view text, FontId font, Color32 color);
// The text on one line, as one label widget.
Response line_text(Ui& ui, std::string_view text, FontId font, Color32 color);
// A turning three-quarter ring of the given size; asks for repaints while shown (still with
// reduced motion).
void spinner(Ui& ui, float size, Color32 color);

}  // namespace wenlo_kit::dialogs
