/*
 * Lays out a settings row: an optional icon, a label with an optional description, and a control
 * supplied by the caller. show_with puts the control beside the text when there is room and below
 * it otherwise. Heights are measured first with text_height and then reserved with sized_child, so
 * the measuring code and label_column must agree on fonts, width and spacing.
 */
#include "wenlo_kit/components/settings_row.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

// The icon's slot of 16 plus the item spacing of 10 set in settings_row_ui; change them together.
constexpr float kIconGutter = 26.0f;
constexpr FontId kLabelFont = FontId::proportional(13.0f);
constexpr FontId kDescriptionFont = FontId::proportional(11.0f);

// Width left for the text, at least 40. A row 200 wide with an icon leaves 174.
float column_width(IconCode icon, float width) {
  return std::max(icon != kNoIcon ? width - kIconGutter : width, 40.0f);
}

bool has_text(std::optional<std::string_view> d) { return d && !d->empty(); }

// A child ui over a rectangle of exactly this size taken from the parent's layout.
template <class F>
Response sized_child(Ui& ui, Vec2 size, Layout layout, F&& f) {
  // The space is claimed before the child is filled, so the parent's layout depends on the given
  // size and not on the content. The returned response belongs to that space, not to a widget
  // inside it.
  auto [rect, response] = ui.allocate_exact_size(size, Sense::hover());
  UiBuilder b;
  b.max_rect = rect;
  b.layout = layout;
  Ui child(ui, b);
  f(child);
  return response;
}

// The label and description stacked in the column.
float text_height(const Ui& ui, const Theme& t, std::string_view label, std::optional<std::string_view> description,
                  float column) {
  const Painter p = ui.painter();
  float h = p.layout(std::string(label), kLabelFont, t.text, column)->height();
  // The extra 2 pixels match the vertical item spacing in label_column.
  if (has_text(description)) h += p.layout(std::string(*description), kDescriptionFont, t.text_muted, column)->height() + 2.0f;
  return h;
}

}  // namespace

float settings_row_layout(const Ui& ui, const Theme& t, IconCode icon, std::string_view label,
                          std::optional<std::string_view> description, float width) {
  const float h = text_height(ui, t, label, description, column_width(icon, width));
  // A row with an icon is at least 24 high, even if its text is shorter.
  return icon != kNoIcon ? std::max(h, 24.0f) : h;
}

void settings_row_ui(Ui& ui, const Theme& t, IconCode icon, std::string_view label,
                     std::optional<std::string_view> description, float width) {
  const float column = column_width(icon, width);
  const float height = settings_row_layout(ui, t, icon, label, description, width);
  sized_child(ui, {width, height}, Layout::left_to_right(Align::Center), [&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 10.0f;
    if (icon != kNoIcon) {
      auto [slot, r] = row.allocate_exact_size({16.0f, 16.0f}, Sense::hover());
      (void)r;
      if (row.is_rect_visible(slot)) {
        Painter p = row.painter();
        paint_icon(icon, p, Rect::from_center_size(slot.center(), {15.0f, 15.0f}), t.accent_strong);
      }
    }
    row.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
      // Text shorter than the icon's row sits on the icon's centre line.
      const float text = text_height(row, t, label, description, column);
      // With a row height of 24 and text 16 high, 4 pixels go above the text. Differences up to
      // half a pixel are ignored.
      if (height - text > 0.5f) col.add_space(std::round((height - text) * 0.5f));
      settings_row::label_column(col, label, t.text, column, description.value_or(""), t.text_muted);
    });
  });
}

namespace settings_row {

void label_column(Ui& ui, std::string_view title, Color32 title_color, float width, std::string_view description,
                  Color32 description_color) {
  ui.set_width(width);
  ui.style_mut().spacing.item_spacing.y = 2.0f;
  wrapped_label(ui, title, kLabelFont, title_color);
  if (!description.empty()) wrapped_label(ui, description, kDescriptionFont, description_color);
}

// Needs 420 pixels to place text with a description beside the control, and 300 for a label alone;
// a narrower ui gets the stacked form.
Response show_with(Ui& ui, IconCode icon, std::string_view label, std::optional<std::string_view> description,
                   const std::function<void(Ui&)>& control) {
  const Theme t = theme::of_ui(ui);
  const float threshold = has_text(description) ? 420.0f : 300.0f;
  const float interact = ui.style().spacing.interact_size.y;
  if (ui.available_width() >= threshold) {
    const float w = std::max(ui.available_width(), 120.0f);
    // The height is estimated as if the text had 48 % of the row, because the control's width is
    // not known until it has run. A row of 600 measures the text at 288.
    const float header = settings_row_layout(ui, t, icon, label, description, std::max(0.48f * w, 120.0f));
    const float height = std::max({header, interact, 28.0f});
    return sized_child(ui, {w, height}, Layout::right_to_left(Align::Center), [&](Ui& row) {
      // The layout runs from right to left, so the control is placed first at the right edge and
      // the text gets what remains.
      control(row);
      // Tops up the item spacing to 12: a spacing of 8 adds 4, and one of 12 or more adds nothing.
      const float gap = std::max(12.0f - row.item_spacing().x, 0.0f);
      row.add_space(std::round(gap * 32.0f) / 32.0f);
      settings_row_ui(row, t, icon, label, description, std::max(row.available_width(), 60.0f));
    });
  }
  return ui.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
           // Item spacing is switched off so that the 8 pixels added below are the whole gap
           // between text and control.
           col.style_mut().spacing.item_spacing.y = 0.0f;
           settings_row_ui(col, t, icon, label, description, col.available_width());
           col.add_space(8.0f);
           sized_child(col, {col.available_width(), std::max(interact, 32.0f)}, Layout::right_to_left(Align::Center),
                       control);
         })
      .response;
}

}  // namespace settings_row
}  // namespace wenlo_kit
