/*
 * Draws an inline notice: a tinted rounded box with an icon, a message, an optional detail, and
 * optional dismiss and action buttons. callout_ui resolves the colours and icon once, then
 * measures the space inside the frame and lets callout::layout choose between icon beside text and
 * icon above text. The drawing helpers report clicks through two bool references, which end up in
 * the returned CalloutResponse for that frame. Nothing is kept here between calls, so taking a
 * dismissed callout off the screen is up to the caller.
 */
#include "wenlo_kit/dialogs/callout/callout.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

namespace {

constexpr IconCode kCloseIcon = 76;

struct Look {
  Theme theme;
  Color32 tone;
  IconCode icon;
  Color32 body;
};

bool dismiss_button(Ui& ui, bool shown, std::string_view tooltip) {
  if (!shown) return false;
  IconButton b;
  b.label = tooltip;
  b.icon = kCloseIcon;
  b.variant = ButtonVariant::Ghost;
  b.size = 1;
  return icon_button::show(ui, b).clicked();
}

// A min_width that is NaN, infinite or not above zero becomes 0, so it does not reach the button.
// Tone 4 gets the danger variant, matching tone_color, which maps 4 to theme.danger.
Response action_button(Ui& ui, std::string_view label, std::uint8_t tone, float min_width) {
  Button b;
  b.label = label;
  b.min_width = std::isfinite(min_width) && min_width > 0.0f ? min_width : 0.0f;
  b.variant = tone == 4 ? ButtonVariant::Danger : ButtonVariant::Secondary;
  b.size = ControlSize::Small;
  return dialog_button(ui, b);
}

// gap_after_message comes on top of the caller's own vertical item spacing: row has a spacing of 3
// and passes 0, compact sets the spacing to 0 and passes 2.
void texts(Ui& ui, const Callout& c, const Look& look, float gap_after_message) {
  dialogs::wrapped_text(ui, c.message, dialogs::strong(13.0f), look.theme.text);
  if (c.detail.empty()) return;
  ui.add_space(gap_after_message);
  dialogs::wrapped_text(ui, c.detail, dialogs::regular(12.0f), look.body);
}

void row(Ui& ui, const Callout& c, const Look& look, const callout::CalloutLayout& l, bool& dismissed, bool& action) {
  ui.horizontal([&](Ui& r) {
    r.style_mut().spacing.item_spacing.x = l.gap;
    const auto [slot, response] = r.allocate_exact_size({l.icon + 4.0f, 22.0f}, Sense::hover());
    if (r.is_rect_visible(slot)) {
      Painter p = r.painter();
      if (c.tone != 0) p.circle_filled(slot.center(), 11.0f, color::with_alpha(look.tone, look.theme.dark ? 28 : 22));
      paint_icon(look.icon, p, Rect::from_center_size(slot.center(), {15.5f, 15.5f}), look.tone);
    }
    const bool inline_action = l.inline_action && l.action_width > 0.0f;
    // The text column gets what is left after the icon slot (icon + 4), the gaps and the buttons,
    // so that the buttons still fit on the same line. The floor of 1 keeps the width positive when
    // those parts take more than l.width.
    const float text_w = std::max(
        l.width - l.icon - 4.0f - l.gap - (l.dismiss_width + (inline_action ? l.action_width + l.gap : 0.0f)), 1.0f);
    r.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
      col.set_width(text_w);
      col.style_mut().spacing.item_spacing.y = 3.0f;
      texts(col, c, look, 0.0f);
    });
    if (c.dismissible || (inline_action && c.action_label)) {
      dialogs::row_end(r, [&](Ui& end) {
        end.style_mut().spacing.item_spacing.x = 6.0f;
        if (dismiss_button(end, c.dismissible, c.dismiss_label)) dismissed = true;
        if (inline_action && c.action_label && action_button(end, *c.action_label, c.tone, l.action_width).clicked()) {
          action = true;
        }
      });
    }
  });
}

// Does not draw the action: this arrangement is used only when T in layout is below 88, where an
// action cannot be inline, so callout_ui puts it underneath.
void compact(Ui& ui, const Callout& c, const Look& look, bool& dismissed) {
  ui.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
    col.style_mut().spacing.item_spacing.y = 0.0f;
    col.horizontal([&](Ui& head) {
      const auto [slot, response] = head.allocate_exact_size({18.0f, 18.0f}, Sense::hover());
      Painter p = head.painter();
      paint_icon(look.icon, p, slot, look.tone);
      if (c.dismissible) {
        dialogs::row_end(head, [&](Ui& end) {
          if (dismiss_button(end, true, c.dismiss_label)) dismissed = true;
        });
      }
    });
    col.add_space(4.0f);
    texts(col, c, look, 2.0f);
  });
}

}  // namespace

Callout Callout::make(std::string_view id_text, std::string_view message) {
  Callout c;
  c.id = WidgetId::from_string(id_text);
  c.message = message;
  return c;
}

namespace callout {

// An icon set by the caller wins; otherwise the tone picks it, and tones 0, 1 and above 4 share
// the default.
IconCode icon_of(const Callout& c) {
  if (c.icon != kNoIcon) return c.icon;
  switch (c.tone) {
    case 2: return 131;
    case 3: return 133;
    case 4: return 134;
    default: return 132;
  }
}

CalloutLayout layout(const Painter& painter, float width, const Callout& c) {
  CalloutLayout l;
  l.width = width;
  l.dismiss_width = c.dismissible ? 30.0f : 0.0f;
  if (c.action_label) {
    l.action_width = std::max(text_width(painter, *c.action_label, FontId::proportional(12.0f)) + 22.0f, 76.0f);
  }
  // T is the text width before any inline action. With the smallest action of 76, inline needs T -
  // 86 >= 170, so T must be at least 256; from 88 up to that point the icon stays beside the text
  // but the action moves below.
  const float T = width - l.icon - l.gap - l.dismiss_width;
  // An action_width of 0 means there is no action, which counts as inline so that callout_ui adds
  // no extra row.
  l.inline_action = l.action_width == 0.0f || T - (l.action_width + 10.0f) >= 170.0f;
  l.text_fits = T >= 88.0f;
  return l;
}

}  // namespace callout

CalloutResponse callout_ui(const Callout& c, Ui& ui) {
  Look look{theme::of_ui(ui), {}, callout::icon_of(c), {}};
  const Theme& th = look.theme;
  look.tone = tone_color(th, c.tone);
  look.body = color::mix(th.text, th.text_muted, 0.62f);
  const Color32 fill = c.tone == 0 ? th.bg_raised : color::mix(th.surface, look.tone, th.dark ? 0.09f : 0.055f);
  const Color32 stroke = c.tone == 0 ? color::mix(th.bg_raised, th.border, 0.35f)
                                     : color::mix(fill, look.tone, th.dark ? 0.18f : 0.14f);
  CalloutResponse out;
  const Frame box = Frame::none()
                        .with_inner_margin(Margin{13, 13, 10, 10})
                        .with_fill(fill)
                        .with_stroke(Stroke{1.0f, stroke})
                        .with_corner_radius(CornerRadius::same(8));
  UiBuilder b;
  b.id_salt = "callout";
  const auto shown = ui.scope_builder(b, [&](Ui& scope) {
    return box.show(scope, [&](Ui& body) {
      const float W = std::max(body.available_width(), 1.0f);
      const callout::CalloutLayout l = callout::layout(body.painter(), W, c);
      if (l.text_fits) {
        row(body, c, look, l, out.dismissed, out.action);
      } else {
        compact(body, c, look, out.dismissed);
      }
      if (!l.inline_action && c.action_label) {
        body.add_space(8.0f);
        body.horizontal([&](Ui& r) {
          if (action_button(r, *c.action_label, c.tone, l.action_width).clicked()) out.action = true;
        });
      }
    }).response;
  });
  // Done after the frame is shown because its rect is known only then. The id comes from the text
  // given to make, so callouts shown together need different id texts.
  out.response = ui.interact(shown.inner.rect, c.id, Sense::hover());
  Painter p = ui.painter();
  paint::top_highlight(p, shown.inner.rect, CornerRadius::same(8),
                       Color32::from_rgba_unmultiplied(255, 255, 255, th.dark ? 12 : 95));
  if (c.hover_text && !c.hover_text->empty()) show_hover_tooltip(ui, out.response, *c.hover_text);
  return out;
}

}  // namespace wenlo_kit
