/*
 * Builds a function that draws one line of status bar text inside a given rectangle. When run, it
 * narrows the clip to that rectangle, shortens the text to the available width and offers the full
 * text as a tooltip if it was cut.
 */
#include "wenlo_kit/components/status_bar_label.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/tooltip.hpp"

namespace wenlo_kit {
namespace {

// A clip coordinate that is not a number gives way to the rectangle's.
float larger(float clip, float given) { return std::isnan(clip) ? given : std::max(clip, given); }
float smaller(float clip, float given) { return std::isnan(clip) ? given : std::min(clip, given); }

}  // namespace

std::function<void(Ui&)> status_bar_label_closure(FontId font, std::string text, const Rect& rect,
                                                  const Color32& color) {
  // Font and text are stored in the function, but rect and color are held by reference: both must
  // outlive it, and their values are read when it runs.
  return [font, text = std::move(text), &rect, &color](Ui& ui) {
    const Rect& c = ui.clip_rect();
    ui.set_clip_rect(Rect{{larger(c.min.x, rect.min.x), larger(c.min.y, rect.min.y)},
                          {smaller(c.max.x, rect.max.x), smaller(c.max.y, rect.max.y)}});
    Painter p = ui.painter();
    ElidedText shown = elide_text_to_width(p, text, font, ui.available_width());
    auto [r, response] = ui.allocate_exact_size(shown.layout->size, Sense::hover());
    if (ui.is_rect_visible(r)) paint_text_layout_tinted(p, r.min.x, r.min.y, std::move(shown.layout), color);
    // Accessibility gets the full text, even when an elided one is painted.
    response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), text); });
    if (shown.elided) show_hover_tooltip(ui, response, text);
  };
}

}  // namespace wenlo_kit
