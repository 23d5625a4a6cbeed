#pragma once
// Measuring, shortening and painting one-line texts, and the plain styled text that callers
// finish with a size and colour of their own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// The text on one line (never wrapped) in opaque white; paint it with paint_text_layout_tinted.
std::shared_ptr<const TextLayout> layout_text_line(const Painter& painter, std::string_view text, FontId font);
// Width of the text laid out on one line.
float text_width(const Painter& painter, std::string_view text, FontId font);
// Paints the layout with its top-left at (x, y), every glyph in colour, at the painter's opacity.
void paint_text_layout_tinted(Painter& painter, float x, float y, std::shared_ptr<const TextLayout> layout,
                              Color32 color);

struct ElidedText {
  std::shared_ptr<const TextLayout> layout;
  bool elided = false;  // shortened, or replaced by "…" alone
};
// The text when it fits in max_width (+0.5 px); else its longest prefix of whole characters that
// fits with "…" appended; "…" alone when nothing else fits.
ElidedText elide_text_to_width(const Painter& painter, std::string_view text, FontId font, float max_width);

// Text laid out wrapped at the ui's available width, as one label widget.
Response wrapped_label(Ui& ui, std::string_view text, FontId font, Color32 color);

// Text with nothing of its look set yet.
struct RichText {
  std::string text;
  std::optional<float> size;
  std::optional<Color32> color;
  std::optional<FontFamily> family;
  bool strong = false;

  RichText& with_size(float s) { size = s; return *this; }
  RichText& with_color(Color32 c) { color = c; return *this; }
  RichText& with_family(FontFamily f) { family = f; return *this; }
  RichText& with_strong() { strong = true; return *this; }
  // The font, filling what is unset from base; strong text uses the emphasis family.
  FontId font(FontId base) const;
};
RichText rich_text_from_str(std::string_view text);

}  // namespace wenlo_kit
