#pragma once
// Dear ImGui's single-line text editor bound to a std::string, shown over a kit rectangle while
// the kit's keyboard focus is on its id; otherwise the kit paints the text (or the hint).
#include <string>
#include <string_view>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::line_edit {

struct Options {
  FontId font;
  Color32 text_color;
  std::string_view hint;
  Color32 hint_color;
  Color32 selection;
  bool interactive = true;
};

// Senses rect under id (click and focus); a click focuses it. Edits text while focused and
// marks the response changed when the text changed.
Response show(Ui& ui, WidgetId id, const Rect& rect, std::string& text, const Options& options);

// Empties the text so that the editor's undo brings it back while it is being edited.
void clear(Ui& ui, WidgetId id, std::string& text);

}  // namespace wenlo_kit::line_edit
