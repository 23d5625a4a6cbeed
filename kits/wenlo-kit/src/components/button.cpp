/*
 * Measures, allocates and paints buttons, and holds the metrics and colours they are built from.
 * dialog_button() is the main path: measure() lays out the texts and picks the colours, the ui
 * allocates that size, and paint_button() draws from the same measurements. button_width() runs
 * the same measure(), so a caller can learn the width before the button is placed. Theme and
 * enabled state are read from the ui on each call, so changing them in between can change the
 * result.
 */
#include "wenlo_kit/components/button.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/menu/shortcut_label.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

// A premultiplied grey whose four channels are all v: white at alpha v.
Color32 grey(std::uint8_t v) { return Color32{v, v, v, v}; }

// Beyond the disabled fade, this also selects the highlight strength, the status dot's colour and
// the focus ring's colour.
bool solid(ButtonVariant v) { return v == ButtonVariant::Primary || v == ButtonVariant::Destructive; }

// The label's family: the style's override, else its button text style's.
FontFamily label_family(const KitStyle& style) {
  if (style.override_font_id) return style.override_font_id->family;
  return style.font(TextStyle::Button).family;
}

// What measure() hands to paint_button(). The advances include the gap next to their item, content
// is the sum of the advances and the label width, and left and right are the side paddings.
struct Measured {
  ButtonMetrics m;
  ButtonPalette palette;
  Color32 label_color;
  std::shared_ptr<const TextLayout> label;  // null without a label
  std::shared_ptr<const TextLayout> hint;   // null without a shortcut text
  float dot_advance = 0;
  float leading_advance = 0;
  float trailing_advance = 0;
  float hint_advance = 0;
  float left = 0;
  float right = 0;
  float content = 0;
  float width = 0;
};

// A disabled button is dimmed and its label stays readable: a solid fill fades most of the way
// to the raised surface, the other fills stay, and the label turns muted, nudged toward the
// text colour where it would fall under 3:1 against the fill (or the surface it sits on).
void dim_disabled(const Theme& t, ButtonVariant variant, ButtonPalette& palette, Color32& label) {
  if (solid(variant)) palette.rest_fill = color::mix(palette.rest_fill, t.surface_alt, 0.6f);
  // With equal fills, a hover fade still running when the button gets disabled no longer shows.
  palette.hover_fill = palette.rest_fill;
  const Color32 backdrop = palette.rest_fill.is_transparent() ? t.surface : palette.rest_fill;
  label = color::readable_on(t.text_muted, backdrop, t.text, 3.2f);
}

// The label colour goes into the text layouts, so the enabled state has to be settled before they
// are made. Example: padding 12, icon size 16, a leading icon and a label 40 wide give left 10,
// right 12 and content 16 + 6.5 + 40 = 62.5, so the width is 84.5 unless the height or min_width
// is larger.
Measured measure(const Ui& ui, const Theme& t, const Button& b) {
  Measured r;
  r.m = button_metrics(b.size, t.comfortable);
  r.palette = button_palette(t, b.variant, b.selected);
  r.label_color = r.palette.content;
  if (!ui.is_enabled()) dim_disabled(t, b.variant, r.palette, r.label_color);
  const Painter painter = ui.painter();
  if (!b.label.empty()) {
    r.label = painter.layout(std::string(b.label), FontId{r.m.text_size, label_family(ui.style())}, r.label_color);
  }
  if (b.shortcut) {
    if (auto text = shortcut_label_for_key(*b.shortcut); text && !text->empty()) {
      r.hint = painter.layout(*text, FontId::proportional(11.0f), r.label_color);
    }
  }
  const bool has_label = r.label != nullptr;
  // The 6.5 gap separates icon from label, so a button without a label leaves it out.
  const float icon_advance = has_label ? r.m.icon_size + 6.5f : r.m.icon_size;
  r.dot_advance = b.status_dot != Intent::None ? 13.0f : 0.0f;
  r.leading_advance = b.leading_icon != kNoIcon ? icon_advance : 0.0f;
  r.trailing_advance = b.trailing_icon != kNoIcon ? icon_advance : 0.0f;
  r.hint_advance = r.hint ? r.hint->width() + 12.0f : 0.0f;
  r.left = r.right = r.m.padding;
  // Beside a label, the side with an icon gets 2 points less padding, but at least 6. A button
  // with icons alone keeps the full padding.
  const float reduced = std::max(r.m.padding - 2.0f, 6.0f);
  if (b.leading_icon != kNoIcon && has_label) {
    r.left = reduced;
    if (b.trailing_icon != kNoIcon) r.right = reduced;
  } else if (has_label && b.trailing_icon != kNoIcon) {
    r.right = reduced;
  }
  r.content = r.dot_advance + r.leading_advance + (has_label ? r.label->width() : 0.0f) + r.hint_advance +
              r.trailing_advance;
  // The height is the lower limit in both cases, so a button is at least square. Full width
  // ignores min_width and the content, which is why painting has to cope with a label that doesn't
  // fit.
  r.width = b.full_width ? std::max(r.m.height, ui.available_width())
                         : std::max({r.m.height, b.min_width, r.left + r.content + r.right});
  if (std::isnan(r.width)) r.width = r.m.height;
  return r;
}

// Works with two cursors: x moves right past the dot, leading icon and label, while e moves left
// from the right padding past the trailing icon to the shortcut text.
void paint_button(Ui& ui, const Theme& t, const Button& b, const Measured& me, const Response& response) {
  const Rect rect = response.rect;
  const bool enabled = ui.is_enabled();
  // Keyboard focus lights the button like hover does. Because the time scales with distance,
  // leaving at half fade returns to 0 in 0.05 s instead of 0.1 s.
  const float hover = animation::transition(0.1f, Easing::EaseOutCubic, ui.ctx(), response.id.child("hover"),
                                            enabled && (response.hovered() || response.has_focus()) ? 1.0f : 0.0f,
                                            t.reduced_motion, true)
                          .value;
  // A press swaps the fill at once, without waiting for the hover fade.
  const Color32 fill = enabled && response.is_pointer_button_down_on()
                           ? color::shade(me.palette.hover_fill, t.dark, 0.08f)
                           : color::mix(me.palette.rest_fill, me.palette.hover_fill, hover);
  const CornerRadius radius = CornerRadius::same(b.size == ControlSize::Large ? 6 : 5);
  Painter region = ui.painter();
  // The slot painter cuts content off at the button's edge; the unclipped region painter is kept
  // for the shadow and the focus ring, which reach outside it.
  Painter slot = region.with_clip_rect(rect);
  if (!fill.is_transparent()) {
    if (enabled && b.variant != ButtonVariant::Ghost && b.variant != ButtonVariant::Danger) {
      paint::shadow_if_visible(region, rect, radius, theme::elevation_shadow(t.dark, 0));
    }
    slot.rect_filled(rect, radius, fill);
    if (enabled && b.variant != ButtonVariant::Ghost && b.variant != ButtonVariant::Danger) {
      const std::uint8_t v = solid(b.variant) ? (t.dark ? 24 : 36) : (t.dark ? 14 : 90);
      paint::top_highlight(slot, rect, radius, grey(v));
    }
  }

  const float cy = rect.center().y;
  const bool has_label = me.label != nullptr;
  float x = 0;
  // Content is centred unless a full-width button has a shortcut text or trailing icon, when it
  // starts at the left padding. In a button 200 wide, content of 80 with just a leading icon and
  // label starts at 100 - 40 - 1 = 59. The max keeps oversized content from starting left of the
  // padding.
  if (!b.full_width || (!me.hint && b.trailing_icon == kNoIcon)) {
    const float nudge = b.leading_icon != kNoIcon && has_label && b.trailing_icon == kNoIcon ? -1.0f : 0.0f;
    x = std::max(rect.left() + me.left, rect.center().x - me.content * 0.5f + nudge);
  } else {
    x = rect.left() + me.left;
  }
  if (b.status_dot != Intent::None) {
    // An intent colour could vanish on a solid fill, as Accent would on Primary, so the dot takes
    // the label colour there.
    const Color32 dot = solid(b.variant) ? me.label_color : intent_color(t, b.status_dot);
    slot.circle_filled({x + 3.5f, cy}, 3.2f, dot);
    // Has to match dot_advance in measure(), or the content drifts from the width that was
    // reserved.
    x += 13.0f;
  }
  const float icon = me.m.icon_size;
  if (b.leading_icon != kNoIcon) {
    paint_icon(b.leading_icon, slot, Rect{{x, cy - icon * 0.5f}, {x + icon, cy + icon * 0.5f}}, me.label_color);
    x += me.leading_advance;
  }
  if (has_label) {
    // The label is cut where the trailing items begin. The max with x keeps the clip from turning
    // inside out when there is no room left.
    const float clip_right = std::max(x, rect.right() - (me.m.padding + me.trailing_advance + me.hint_advance));
    Painter label = slot.with_clip_rect(Rect{{x, rect.top()}, {clip_right, rect.bottom()}});
    label.text_layout({x, cy - me.label->height() * 0.5f}, me.label);
    // Advances by the visible part of the label, so the items after it are placed against what is
    // shown.
    x += std::min(me.label->width(), clip_right - x);
  }
  float e = rect.right() - me.m.padding;
  if (b.trailing_icon != kNoIcon) {
    float c = e - icon * 0.5f;
    // Full-width buttons pin the icon to the right edge; others push it right if it would
    // otherwise overlap the label.
    if (!b.full_width) c = std::max(c, x + icon * 0.5f);
    paint_icon(b.trailing_icon, slot, Rect::from_center_size({c, cy}, {icon, icon}), me.label_color);
    e = c - icon * 0.5f - 6.0f;
  }
  if (me.hint) {
    // Right-aligned against e, but at least 6 points after the label.
    const float hx = std::max(x + 6.0f, e - me.hint->width());
    slot.add(TextShape{{hx, cy - me.hint->height() * 0.5f}, me.hint, me.label_color.gamma_multiply(0.72f)});
  }
  if (response.has_focus() && ui.ctx().input().window_focused()) {
    region.rect_stroke(rect.expand(0.75f), radius, Stroke{1.5f, solid(b.variant) ? t.text : t.accent},
                       StrokeKind::Inside);
  }
}

}  // namespace

Color32 intent_color(const Theme& t, Intent intent) {
  switch (intent) {
    case Intent::Accent: return t.accent;
    case Intent::Success: return t.success;
    case Intent::Warning: return t.warning;
    case Intent::Danger: return t.danger;
    default: return t.text_muted;
  }
}

Button& Button::with_min_width(float width) {
  // NaN or infinity leaves the earlier minimum in place, while a negative width becomes 0.
  if (std::isfinite(width)) min_width = std::max(width, 0.0f);
  return *this;
}

Response Button::show(Ui& ui) const { return dialog_button(ui, *this); }

// The selected flag matters for Secondary and Ghost alone, and there both fills are the same tint,
// so hovering a selected button changes nothing.
ButtonPalette button_palette(const Theme& t, ButtonVariant variant, bool selected) {
  switch (variant) {
    case ButtonVariant::Primary:
      return {std::nullopt, t.accent, color::shade(t.accent, true, t.dark ? 0.1f : 0.08f), t.on_accent};
    case ButtonVariant::Secondary:
      if (selected) return {std::nullopt, t.accent_tint, t.accent_tint, t.accent_strong};
      if (t.dark) {
        return {std::nullopt, color::mix(t.surface, t.surface_alt, 0.72f), color::mix(t.surface_alt, t.text, 0.06f), t.text};
      }
      return {std::nullopt, color::mix(t.bg_raised, t.surface_alt, 0.35f), t.surface_alt, t.text};
    case ButtonVariant::Ghost:
      if (selected) return {std::nullopt, t.accent_tint, t.accent_tint, t.accent_strong};
      return {std::nullopt, Color32::transparent(), t.surface_alt, t.text};
    case ButtonVariant::Danger:
      return {std::nullopt, color::mix(t.surface, t.danger, t.dark ? 0.14f : 0.08f),
              color::mix(t.surface, t.danger, t.dark ? 0.22f : 0.14f), t.danger};
    case ButtonVariant::Destructive: {
      // Dark mode uses a fixed red, so the theme's danger colour has no effect on this variant
      // there.
      const Color32 solid_red = t.dark ? Color32::from_rgb(196, 38, 34) : t.danger;
      return {std::nullopt, solid_red, color::shade(solid_red, true, 0.08f), Color32::white()};
    }
  }
  // Reached by a value that matches no case, since a switch over an enum doesn't rule one out.
  return {std::nullopt, t.accent, t.accent, t.on_accent};
}

ButtonMetrics button_metrics(ControlSize size, bool comfortable) {
  switch (size) {
    case ControlSize::Small: return {24, 9, 12, 14};
    case ControlSize::Medium: return {28, 12, 13, 16};
    case ControlSize::Large: return {34, 15, 13.5f, 17};
    case ControlSize::Default: break;
  }
  // The comfortable flag affects the Default size alone: it gives Medium's numbers when set, else
  // Small's with 14.5 as the last one.
  return comfortable ? ButtonMetrics{28, 12, 13, 16} : ButtonMetrics{24, 9, 12, 14.5f};
}

float button_width(const Ui& ui, const Button& button) { return measure(ui, theme::of_ui(ui), button).width; }

Response dialog_button(Ui& ui, const Button& b) {
  const Theme t = theme::of_ui(ui);
  const Measured me = measure(ui, t, b);
  auto [rect, response] = ui.allocate_exact_size({me.width, me.m.height}, b.sense);
  // Recorded before the visibility test, so a button scrolled out of view still reports itself.
  response.widget_info([&] { return button::widget_info(ui, b.label, b.selected); });
  // Skipping the paint in a pass that will be thrown away also skips the hover transition's step
  // for that pass.
  if (ui.is_rect_visible(rect) && !ui.ctx().passes().will_discard()) paint_button(ui, t, b, me, response);
  // Comes last: the response already carries the click, so taking the keys away doesn't lose it.
  consume_activation_keys(ui, response);
  return response;
}

// Acts when the button has focus, the window has focus and a click happened; otherwise the keys
// stay for other widgets.
void consume_activation_keys(Ui& ui, const Response& response) {
  if (!response.has_focus() || !ui.ctx().input().window_focused()) return;
  if (!response.clicked()) return;
  ui_input::consume_activate(ui.ctx());
}

namespace button {

WidgetInfo widget_info(const Ui& ui, std::string_view label, bool selected) {
  WidgetInfo info = WidgetInfo::labeled(WidgetRole::Button, ui.is_enabled(), label);
  // An unselected button leaves the field at its default instead of writing false.
  if (selected) info.selected = true;
  return info;
}

}  // namespace button
}  // namespace wenlo_kit
