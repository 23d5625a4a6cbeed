/*
 * Draws the fixed parts around a sheet's body: the header band, the footer band and the close
 * buttons. The header reports its height so that the sheet can work out how much room the body
 * gets. The footer is laid out after the body, so it stores its measured height for a later frame
 * instead. Both close buttons only ever set the shared closed flag to true; they never clear it,
 * so the caller must start it at false.
 */
#include "wenlo_kit/dialogs/surface/frame.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit::dialogs::frame {

namespace {

constexpr IconCode kCloseIcon = 76;

void rule(Ui& ui, float width, const Theme& theme) {
  const auto [rect, response] = ui.allocate_exact_size({width, 1.0f}, Sense::hover());
  const float y = rect.center().y;
  ui.painter().line_segment({rect.min.x, y}, {rect.max.x, y}, Stroke{1.0f, theme.border});
}

}  // namespace

HeaderLayout header(Ui& ui, const SheetSpec& spec, const Theme& theme, float width, bool& closed) {
  if (!spec.show_header) return {};
  const Color32 fill = theme.dark ? color::mix(theme.surface, theme.bg_raised, 0.24f) : theme.surface;
  const Frame panel = Frame::none()
                          .with_inner_margin(Margin{22, 16, 16, 14})
                          .with_fill(fill)
                          .with_corner_radius(CornerRadius{12, 12, 0, 0});
  const Rect rect = panel.show(ui, [&](Ui& inner) {
    // 38 is the left margin of 22 plus the right margin of 16, so the filled band comes out as
    // wide as the sheet.
    inner.set_width(std::max(width - 38.0f, 40.0f));
    inner.horizontal([&](Ui& row) {
      row.style_mut().spacing.item_spacing.x = 12.0f;
      icon_tile(row, theme, spec.header_icon, 38.0f, spec.tone, false, 0.0f);
      // The text gets what the tile (38 plus 12 spacing) and the close button leave. A 480 px
      // sheet with a close button gives 480 - 38 - 50 - 38 = 354. The floor of 60 keeps a column
      // to wrap in on very narrow sheets.
      const float tw = std::max(width - 38.0f - 50.0f - (spec.header_close ? 38.0f : 0.0f), 60.0f);
      row.vertical([&](Ui& col) {
        col.set_width(tw);
        col.style_mut().spacing.item_spacing.y = 2.0f;
        wrapped_text(col, spec.title, strong(15.5f), theme.text);
        if (spec.subtitle) wrapped_text(col, *spec.subtitle, regular(12.0f), theme.text_muted);
      });
      if (spec.header_close) {
        dialogs::row_end(row, [&](Ui& end) { close_icon_button(end, spec.close_label, closed); });
      }
    });
  }).response.rect;
  rule(ui, width, theme);
  // The extra 1 is the rule under the band; 14 is the top margin the sheet puts above its body.
  return {rect.height() + 1.0f, 14.0f};
}

void footer(Ui& ui, float width, float body_width, Vec2 item_spacing, WidgetId footer_key, float previous,
            const Theme& theme, const std::function<void(Ui&)>& content) {
  rule(ui, width, theme);
  const Color32 fill = theme.dark ? color::mix(theme.bg, theme.bg_raised, 0.48f) : theme.bg_raised;
  const Frame panel = Frame::none()
                          .with_inner_margin(Margin{22, 22, 13, 13})
                          .with_fill(fill)
                          .with_corner_radius(CornerRadius{0, 0, 12, 12});
  const Rect rect = panel.show(ui, [&](Ui& inner) {
    inner.style_mut().spacing.item_spacing = item_spacing;
    const float row_height = std::max(inner.style().spacing.interact_size.y, 28.0f);
    const Vec2 at = inner.cursor();
    UiBuilder b;
    b.max_rect = Rect::from_min_size(at, {body_width, row_height});
    b.layout = Layout::left_to_right(Align::Center);
    Ui child(inner, b);
    child.set_width(body_width);
    child.set_min_height(row_height);
    content(child);
    // The union with max_rect keeps the full row height even when the content is smaller, and lets
    // taller content enlarge the band.
    inner.advance_cursor_after_rect(child.min_rect().union_with(*b.max_rect));
  }).response.rect;
  // A 28 px row gives 28 + 26 of margins + 1 for the rule = 55, which the minimum lifts to 58.
  const float h = std::max(rect.height() + 1.0f, 58.0f);
  // The body was limited with the previous height, so a real change is stored and another frame
  // requested. The half-pixel tolerance stops rounding noise from causing endless repaints.
  if (std::abs(h - previous) > 0.5f) {
    ui_state::insert_f32(ui.ctx(), footer_key, h);
    ui.ctx().request_repaint();
  }
}

void close_icon_button(Ui& ui, std::string_view label, bool& closed) {
  IconButton b;
  b.label = label;
  b.icon = kCloseIcon;
  b.variant = ButtonVariant::Ghost;
  b.size = 2;
  if (icon_button::show(ui, b).clicked()) closed = true;
}

void overlay_icon_button(Ui& ui, const Rect& card, std::string_view label, bool& closed) {
  UiBuilder b;
  // A 30 px square, set 10 px in from the card's top and right edges.
  b.max_rect = Rect{{card.max.x - 40.0f, card.min.y + 10.0f}, {card.max.x - 10.0f, card.min.y + 40.0f}};
  b.layout = Layout::left_to_right(Align::Center);
  Ui child(ui, b);
  child.add_space(1.0f);  // the 28 px button in the middle of its 30 px corner square
  close_icon_button(child, label, closed);
}

}  // namespace wenlo_kit::dialogs::frame
