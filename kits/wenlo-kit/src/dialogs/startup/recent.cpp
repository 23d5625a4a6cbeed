/*
 * Draws the recent files of the startup dialog and reports what the user picked. A heading with an
 * optional clear button stands above a list of rows, one per path, each with the file name on the
 * left and its folder on the right. A clicked row's path is handed up as a copy through list to
 * section, which returns it together with the clear flag.
 */
#include <algorithm>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/display_text.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/home_path.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace wenlo_kit::recent {

namespace {

// The folder cut from its start to fit max_width: "…" and the longest tail that fits.
std::shared_ptr<const TextLayout> elide_start(const Painter& p, const std::string& text, FontId font, float max_width) {
  auto whole = layout_text_line(p, text, font);
  // The half unit of tolerance, used again in the search below, keeps a text from being cut over a
  // tiny measuring difference.
  if (whole->width() <= max_width + 0.5f) return whole;
  const std::string ellipsis = "…";
  // When not even the ellipsis fits, it is returned anyway and is then wider than max_width.
  if (text_width(p, ellipsis, font) > max_width) return layout_text_line(p, ellipsis, font);
  const std::vector<std::size_t> ends = text_units::char_ends(text);
  // Characters kept from the end: the largest count whose text fits.
  std::size_t lo = 0, hi = ends.size();
  // Cuts only at character ends, so multi-byte characters stay whole. For "abcd" the ends are 1,
  // 2, 3, 4; keeping 2 reads ends[1] = 2 and gives "…cd". Keeping all needs its own case, as the
  // index would drop below zero.
  auto tail = [&](std::size_t kept) {
    const std::size_t from = kept == ends.size() ? 0 : ends[ends.size() - kept - 1];
    return ellipsis + text.substr(from);
  };
  // Throughout the loop, lo is a count known to fit; zero fits because the ellipsis alone was
  // measured above.
  while (lo < hi) {
    // Rounds up so that lo = mid always makes progress. With lo 2 and hi 3, rounding down would
    // give 2 again and never end.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (text_width(p, tail(mid), font) <= max_width + 0.5f) lo = mid; else hi = mid - 1;
  }
  return layout_text_line(p, tail(lo), font);
}

}  // namespace

// Splits at the last slash or backslash: "/docs/a.txt" gives "a.txt" and "/docs". Without a
// separator, or with one at the very end, the whole path is the name and there is no folder. Both
// parts are views into path.
PathParts split_path(std::string_view path) {
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string_view::npos || at + 1 == path.size()) return {path, std::nullopt};
  // For a file directly under the root, as in "/a.txt", the separator itself is kept so that the
  // folder is not empty.
  const std::string_view folder = at == 0 ? path.substr(0, 1) : path.substr(0, at);
  return {path.substr(at + 1), folder};
}

// Draws one clickable row and returns whether it was clicked. Space, interaction and hover state
// are handled even when the row is out of view; only painting is skipped.
bool file_row(Ui& ui, const Theme& theme, WidgetId row_id, std::string_view path) {
  const Rect rect = ui.allocate_space({std::max(ui.available_width(), 180.0f), 34.0f});
  const Response response = ui.interact(rect, row_id, Sense::click());
  const PathParts parts = split_path(path);
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, ui.is_enabled(), parts.name); });
  if (response.hovered()) ui.ctx().set_cursor(CursorIcon::PointingHand);
  const float t = timeline::hover(ui.ctx(), row_id, response.hovered() || response.has_focus());

  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter();
    const float R = rect.max.x - 10.0f;
    const float cy = rect.center().y;
    if (t > 0.005f) {
      const float a = std::clamp(std::round((theme.dark ? 220.0f : 190.0f) * t), 0.0f, 255.0f);
      p.rect_filled(Rect{{rect.min.x, rect.min.y + 1.0f}, {rect.max.x, rect.max.y - 1.0f}}, CornerRadius::same(5),
                    theme.surface_alt.gamma_multiply(a / 255.0f));
    }
    paint_icon(supported_extension_badge(path), p, Rect::from_center_size({rect.min.x + 16.0f, cy}, {15.0f, 15.0f}),
               color::mix(theme.text_muted, theme.accent_strong, t));
    const float x = rect.min.x + 34.0f;
    float NW = std::max(R - x, 60.0f);
    // With a folder to show, the name is limited to 62 percent of the space but not below 120
    // where that much exists: 356 becomes about 221, 150 becomes 120, and 100 stays 100.
    if (parts.folder) NW = std::min(NW, std::max(0.62f * NW, 120.0f));
    const ElidedText name = elide_text_to_width(p, parts.name, FontId::proportional(12.5f), NW);
    paint_text_layout_tinted(p, x, cy - name.layout->height() / 2.0f, name.layout, theme.text);
    if (parts.folder) {
      // The folder gets what the drawn name really left over, less a gap of 14, so short names
      // leave more room. Below 48 it is dropped.
      const float FS = R - (x + name.layout->width() + 14.0f);
      if (FS >= 48.0f) {
        const auto folder = elide_start(p, dialogs::shorten_home(*parts.folder, dialogs::current_home()), FontId::monospace(11.0f), FS);
        paint_text_layout_tinted(p, R - folder->width(), cy - folder->height() / 2.0f, folder, theme.text_muted);
      }
    }
    if (response.has_focus()) {
      p.rect_stroke(rect.shrink(0.75f), CornerRadius::same(5), Stroke{1.5f, theme.accent}, StrokeKind::Inside);
    }
  }
  consume_activation_keys(ui, response);
  // The tooltip carries the full path, since name and folder may both be shortened in the row.
  show_hover_tooltip(ui, response, path);
  return response.clicked();
}

std::optional<std::string> list(Ui& ui, const Theme& theme, const StartupDialog& d) {
  std::optional<std::string> chosen;
  ui.scope([&](Ui& col) {
    // Without spacing the rows and the thin lines between them touch.
    col.style_mut().spacing.item_spacing.y = 0.0f;
    separator_line(col, theme);
    const Color32 between = color::mix(theme.border, theme.surface, theme.dark ? 0.48f : 0.42f);
    for (std::size_t i = 0; i < d.recent.size(); ++i) {
      if (i > 0) {
        const auto [r, resp] = col.allocate_exact_size({std::max(col.available_width(), 1.0f), 1.0f}, Sense::hover());
        col.painter().rect_filled(r, {}, between);
      }
      // The id comes from the index, so a path listed twice still gives two distinct rows.
      if (file_row(col, theme, d.id.child("recent", i), d.recent[i])) chosen = d.recent[i];
    }
    separator_line(col, theme);
  });
  return chosen;
}

SectionResult section(Ui& ui, const Theme& theme, const StartupDialog& d, const DialogTexts& texts) {
  SectionResult result;
  // With no recent files nothing is drawn, not even the heading, and the result stays at its
  // defaults.
  if (d.recent.empty()) return result;
  ui.horizontal([&](Ui& row) {
    dialogs::line_text(row, texts.recent, dialogs::strong(10.5f), theme.text_muted);
    if (d.clearable) {
      dialogs::row_end(row, [&](Ui& end) {
        Button b = Button::ghost(texts.clear_recent);
        b.size = ControlSize::Small;
        if (dialog_button(end, b).clicked()) result.clear = true;
      });
    }
  });
  ui.add_space(6.0f);
  result.path = list(ui, theme, d);
  return result;
}

}  // namespace wenlo_kit::recent
