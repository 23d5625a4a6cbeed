/*
 * Measures, shortens and paints text for other components. Single lines go through
 * layout_text_line, which the width and elision helpers share, so their measurements agree.
 * wrapped_label is the multi-line counterpart and takes its own layout space.
 */
#include "wenlo_kit/components/text_fit.hpp"

#include <algorithm>
#include <limits>

#include "wenlo_kit/components/text_units.hpp"

namespace wenlo_kit {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

}  // namespace

std::shared_ptr<const TextLayout> layout_text_line(const Painter& painter, std::string_view text, FontId font) {
  // The infinite width prevents wrapping.
  return painter.layout(std::string(text), font, Color32::white(), std::numeric_limits<float>::infinity());
}

float text_width(const Painter& painter, std::string_view text, FontId font) {
  return layout_text_line(painter, text, font)->width();
}

void paint_text_layout_tinted(Painter& painter, float x, float y, std::shared_ptr<const TextLayout> layout,
                              Color32 color) {
  if (!layout) return;
  // The painter fades the shape by its opacity once.
  painter.add(TextShape{{x, y}, std::move(layout), color});
}

ElidedText elide_text_to_width(const Painter& painter, std::string_view text, FontId font, float max_width) {
  auto whole = layout_text_line(painter, text, font);
  // Half a pixel of excess is accepted, here and in the search below.
  if (whole->width() <= max_width + 0.5f) return {std::move(whole), false};
  auto best = layout_text_line(painter, kEllipsis, font);
  // If not even the ellipsis fits, it is returned anyway, so the result may be wider than
  // max_width.
  if (best->width() > max_width) return {std::move(best), true};
  // Cutting only at these byte offsets keeps characters of several bytes whole.
  const std::vector<std::size_t> ends = text_units::char_ends(text);
  std::size_t lo = 0;
  std::size_t hi = ends.size();
  // Binary search for the most characters that fit together with the ellipsis. lo is known to fit,
  // and best holds its layout.
  while (lo < hi) {
    // Rounds up: lo 0 and hi 1 give 1. Rounding down would give 0, which makes mid - 1 wrap around
    // and would leave lo unchanged.
    const std::size_t mid = lo + hi - (lo + hi) / 2;
    std::string probe(text.substr(0, ends[mid - 1]));
    probe += kEllipsis;
    auto candidate = layout_text_line(painter, probe, font);
    if (candidate->width() <= max_width + 0.5f) {
      best = std::move(candidate);
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return {std::move(best), true};
}

Response wrapped_label(Ui& ui, std::string_view text, FontId font, Color32 color) {
  if (!ui.is_enabled()) color = color.gamma_multiply(ui.style().visuals.disabled_alpha);
  // Wraps at the available width, but at no less than 1 pixel.
  auto layout = ui.painter().layout(std::string(text), font, color, std::max(ui.available_width(), 1.0f));
  auto [rect, response] = ui.allocate_exact_size(layout->size, Sense::hover());
  if (ui.is_rect_visible(rect)) ui.painter().text_layout(rect.min, layout);
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), text); });
  return response;
}

FontId RichText::font(FontId base) const {
  FontId f = base;
  if (size) f.size = *size;
  // An explicit family wins; strong picks the emphasis family only when none is set.
  if (family) f.family = *family;
  else if (strong) f.family = FontFamily::Emphasis;
  return f;
}

RichText rich_text_from_str(std::string_view text) {
  RichText r;
  r.text = std::string(text);
  return r;
}

}  // namespace wenlo_kit
