/*
 * Draws an icon-only button and a small text badge. Both work out their size, allocate it, paint
 * only when the rectangle is visible and return the response with its widget info attached. The
 * button blends its palette colours by an animated hover value and paints from back to front, so
 * the status dot and the focus ring end up above the icon.
 */
#include "wenlo_kit/components/icon_button.hpp"

#include <algorithm>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

// Equal colour and alpha values are white at that opacity in premultiplied form: 36 is white at
// about 14 %.
Color32 grey(std::uint8_t v) { return Color32{v, v, v, v}; }

}  // namespace

// Sizes 1 to 4 are fixed, and any other value, 0 included, follows the theme's density. The second
// number is half the icon's side, so 7 means an icon 14 wide.
IconButtonMetrics icon_button_metrics(std::uint8_t size, bool comfortable) {
  switch (size) {
    case 1: return {{24, 24}, 7.0f};
    case 2: return {{28, 28}, 8.0f};
    case 3: return {{30, 26}, 7.75f};
    case 4: return {{34, 34}, 8.75f};
    default: break;
  }
  return comfortable ? IconButtonMetrics{{28, 28}, 8.0f} : IconButtonMetrics{{24, 24}, 7.25f};
}

namespace icon_button {

Response show(Ui& ui, const IconButton& b) {
  const Theme t = theme::of_ui(ui);
  const IconButtonMetrics m = icon_button_metrics(b.size, t.comfortable);
  auto [rect, response] = ui.allocate_exact_size(m.size, Sense::click());
  const bool enabled = ui.is_enabled();
  response.widget_info([&] { return button::widget_info(ui, b.label, b.selected); });

  if (ui.is_rect_visible(rect)) {
    // Keyboard focus counts as hover here, so a focused button takes on the hover colours too.
    const bool hot = enabled && (response.hovered() || response.has_focus());
    const float hover = animation::transition(0.1f, Easing::EaseOutCubic, ui.ctx(), response.id.child("hover"),
                                              hot ? 1.0f : 0.0f, t.reduced_motion, true)
                            .value;
    const bool pressed = enabled && response.is_pointer_button_down_on();
    const ButtonPalette palette = button_palette(t, b.variant, b.selected);
    const bool plain_ghost = b.variant == ButtonVariant::Ghost && !b.selected;
    // Only an unselected ghost button fades its icon with the hover; the others take the palette's
    // content colour at once.
    const Color32 content = plain_ghost ? color::mix(t.text_muted, t.text, hover) : palette.content;
    // A press skips the animation and shades the full hover fill, so it shows immediately even if
    // the fade has just begun.
    const Color32 fill = pressed ? color::shade(palette.hover_fill, t.dark, 0.08f)
                                 : color::mix(palette.rest_fill, palette.hover_fill, hover);
    // Of the sizes in icon_button_metrics only the 34 high one reaches the larger radius.
    const CornerRadius radius = CornerRadius::same(rect.height() < 32.0f ? 6 : 7);
    Painter p = ui.painter();

    if (!fill.is_transparent()) {
      p.rect_filled(rect, radius, fill);
      if (enabled) {
        if (b.variant == ButtonVariant::Primary || b.variant == ButtonVariant::Destructive) {
          paint::gradient_rounded_rect(p, rect, radius, vec2_splat(fill));
          paint::top_highlight(p, rect, radius, grey(t.dark ? 24 : 36));
        } else if (b.variant == ButtonVariant::Secondary) {
          paint::top_highlight(p, rect, radius, grey(t.dark ? 14 : 88));
        }
      }
    }
    std::optional<Color32> border = palette.border;
    // A border from the palette wins; this one is mixed only for a secondary button that has none.
    if (!border && b.variant == ButtonVariant::Secondary) {
      border = b.selected ? color::mix(t.border, t.accent, t.dark ? 0.45f : 0.35f)
                          : color::mix(t.border, t.text_muted, t.dark ? 0.2f : 0.14f);
    }
    if (border) p.rect_stroke(rect, radius, Stroke{1.0f, *border}, StrokeKind::Inside);

    const Rect icon = Rect::from_center_size(rect.center(), Vec2::splat(m.icon_half * 2.0f));
    paint_icon(b.icon, p, icon, content);
    if (b.status_dot != Intent::None) {
      // The dot sits at the icon's top right corner but at least 4, the radius of its backing
      // disc, inside the button. At size 1 the icon spans 5 to 19, so the centre is at 19.5 across
      // and 5.5 down.
      const Vec2 c{std::min(icon.right() + 0.5f, rect.right() - 4.0f), std::max(icon.top() + 0.5f, rect.top() + 4.0f)};
      // The larger disc below leaves a ring 1.25 wide that sets the dot apart from the icon.
      p.circle_filled(c, 4.0f, t.bg_raised);
      p.circle_filled(c, 2.75f, intent_color(t, b.status_dot));
    }
    if (response.has_focus()) {
      const bool solid = b.variant == ButtonVariant::Primary || b.variant == ButtonVariant::Destructive;
      p.rect_stroke(rect.shrink(0.75f), radius, Stroke{1.5f, solid ? t.text : t.accent}, StrokeKind::Inside);
    }
  }
  if (!b.label.empty()) show_hover_tooltip(ui, response, b.label);
  return response;
}

}  // namespace icon_button

namespace badge {

Response show(Ui& ui, const Badge& b) {
  const Theme t = theme::of_ui(ui);
  const Color32 c = b.intent == Intent::Accent ? t.accent_strong : intent_color(t, b.intent);
  auto text = ui.painter().layout(std::string(b.label), FontId::proportional(11.0f), c);
  // Leaves 7 on the left and right of the text and 3 above and below.
  auto [rect, response] = ui.allocate_exact_size({text->width() + 14.0f, text->height() + 6.0f}, Sense::hover());
  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter();
    // The background is the text colour at alpha 20 of 255. The constructor below multiplies by
    // alpha itself, so it needs the straight colour; a premultiplied one would be darkened twice.
    const Color32 straight = color::unpremultiplied(c);
    p.rect_filled(rect, CornerRadius::same(6), Color32::from_rgba_unmultiplied(straight.r, straight.g, straight.b, 20));
    if (!text->rows.empty() && !b.label.empty()) {
      p.text_layout(rect.center() - text->size * 0.5f, text);
    }
  }
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), b.label); });
  return response;
}

}  // namespace badge
}  // namespace wenlo_kit
