/*
 * Lays out a section heading from top to bottom: an optional upper-case overline, a title row with
 * an optional icon and caller-supplied content at its end, then an optional description and
 * dividing line. The hero flag picks larger type and wider spacing, mutes the overline and drops
 * the icon. The title is measured before its row is built, because the trailing content needs the
 * row's height in advance.
 */
#include "wenlo_kit/components/titled_section.hpp"

#include <algorithm>
#include <string>

#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

// Maps one code point to one code point by fixed offsets for ASCII, part of Latin-1 and part of
// Cyrillic. Anything outside those ranges passes through unchanged, such as U+00DF.
std::string upper_case(std::string_view text) {
  std::u32string chars = text_units::decode(text);
  for (char32_t& c : chars) {
    // 0xF7 is the division sign; taking 32 away would turn it into 0xD7, the multiplication sign.
    // The last range lies 80 above its capitals, so U+0451 becomes U+0401.
    if (c >= U'a' && c <= U'z') c -= 32;
    else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 32;
    else if (c >= 0x430 && c <= 0x44F) c -= 32;
    else if (c >= 0x450 && c <= 0x45F) c -= 80;
  }
  return text_units::encode(chars);
}

// Only the family comes from the style or its override. The size is set here, so the size of an
// override font does not affect the title.
FontId title_font(const KitStyle& style, bool hero) {
  FontFamily family = style.override_font_id ? style.override_font_id->family : style.font(TextStyle::Heading).family;
  return FontId{hero ? 22.0f : 15.5f, family};
}

}  // namespace

Response titled_section(Ui& ui, const SectionSpec& spec, const std::function<void(Ui&)>& trailing) {
  const Theme t = theme::of_ui(ui);
  return ui.with_layout(Layout::top_down(Align::Min), [&](Ui& block) {
           block.set_min_width(block.available_width());
           block.style_mut().spacing.item_spacing.y = spec.hero ? 4.0f : 2.0f;
           if (spec.overline) {
             wrapped_label(block, upper_case(*spec.overline), FontId::proportional(10.5f),
                           spec.hero ? t.text_muted : t.accent_strong);
           }
           const FontId font = title_font(block.style(), spec.hero);
           const float title_h = block.painter().layout(std::string(spec.title), font, t.text, block.available_width())->height();
           // The trailing content: right-aligned in a child as high as the title row.
           auto trailing_at_end = [&](Ui& row) {
             if (!trailing) return;
             const Rect free = row.available_rect_before_wrap();
             UiBuilder b;
             // Uses the larger of the title height and the style's interact height, so a control
             // beside a low title still has its usual height to be centred in.
             b.max_rect = Rect{free.min, {free.max.x, free.min.y + std::max(title_h, row.style().spacing.interact_size.y)}};
             b.layout = Layout::right_to_left(Align::Center);
             Ui end(row, b);
             trailing(end);
             // The child Ui is built by hand on the row's free space, so the row has to be told
             // how much of it was used.
             row.advance_cursor_after_rect(end.min_rect());
           };
           block.horizontal([&](Ui& row) {
             if (!spec.hero && spec.icon != kNoIcon) {
               auto [slot, r] = row.allocate_exact_size({14.0f, 14.0f}, Sense::hover());
               (void)r;
               if (row.is_rect_visible(slot)) {
                 Painter p = row.painter();
                 paint_icon(spec.icon, p, Rect::from_center_size(slot.center(), {13.5f, 13.5f}), t.accent_strong);
               }
               row.add_space(2.0f);
             }
             wrapped_label(row, spec.title, font, t.text);
             trailing_at_end(row);
           });
           if (spec.description) wrapped_label(block, *spec.description, FontId::proportional(12.5f), t.text_muted);
           if (spec.divider) {
             block.add_space(6.0f);
             auto [rule, r] = block.allocate_exact_size({block.available_width(), 1.0f}, Sense::hover());
             (void)r;
             if (block.is_rect_visible(rule)) {
               block.painter().line_segment({rule.left(), rule.center().y}, {rule.right(), rule.center().y}, Stroke{1.0f, t.border});
             }
           }
         })
      .response;
}

}  // namespace wenlo_kit
