#pragma once
// Dear ImGui's single-line text editor bound to a std::string, shown over a kit rectangle while
// the kit's keyboard focus is on its id; otherwise the kit paints the text (or the hint).
#include <string>
#include <string_view>

#include "wenlo_kit/ui/ui.hpp"

struct ImFont;

namespace wenlo_kit::line_edit {

// Dear ImGui's font, colours and frame for an editor drawn over rect in a kit font, without a box
// of its own, until it goes. ImGui's editor aligns left: with `centred` the padding keeps that
// text in the middle.
class EditorStyle {
 public:
  EditorStyle(Ui& ui, const Rect& rect, FontId font, Color32 text, Color32 hint, Color32 selection,
              const char* centred = nullptr);
  ~EditorStyle();
  EditorStyle(const EditorStyle&) = delete;
  EditorStyle& operator=(const EditorStyle&) = delete;

 private:
  ImFont* font_;
  float old_scale_;
};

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

// ImGui blinks the caret of the active editor (`im_id`, its ImGui id) by its own clock, which
// runs only while frames are drawn: a frame is asked for when the caret next shows or hides.
void keep_caret_blinking(Context& ctx, unsigned int im_id);

// Empties the text so that the editor's undo brings it back while it is being edited.
void clear(Ui& ui, WidgetId id, std::string& text);

}  // namespace wenlo_kit::line_edit
