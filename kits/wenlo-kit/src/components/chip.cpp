/*
 * Lays out and draws a pill-shaped chip with an optional icon or dot and an optional close button
 * inside it. The label is measured first because the width depends on it, then the space is
 * allocated and sensed, then the close button is sensed within that space, and painting reads both
 * responses. The result pairs the chip's response with a removal flag, and a removal takes the
 * primary click away from the chip.
 */
#include "wenlo_kit/components/chip.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

ChipResult remove_chip_ui(Ui& ui, const Chip& chip) {
  const Theme t = theme::of_ui(ui);
  const float h = control_height(chip.size, t.comfortable);
  // Half the height makes the ends fully round, and the clamp keeps the radius within 0 to 255.
  const CornerRadius round = CornerRadius::from_float(std::clamp(std::round(h / 2.0f), 0.0f, 255.0f));
  const Color32 label_color = chip.selected ? t.accent_strong : t.text;
  auto label = ui.painter().layout(std::string(chip.label), FontId::proportional(12.0f), label_color);

  const bool has_icon = chip.icon != kNoIcon;
  const float leading = has_icon ? 18.0f : chip.dot ? 12.0f : 0.0f;
  // The last 20 is 10 of padding on each side. A label 40 wide with an icon and a close button
  // gives 40 + 18 + 18 + 20 = 96.
  const float width = label->width() + leading + (chip.removable ? 18.0f : 0.0f) + 20.0f;
  auto [rect, response] = ui.allocate_exact_size({width, h}, chip.disabled ? Sense::hover() : Sense::click());
  const bool enabled = ui.is_enabled();
  // A disabled chip senses hover only, so it is described as a plain label without a selected
  // state.
  response.widget_info([&] {
    return chip.disabled ? WidgetInfo::labeled(WidgetRole::Label, enabled, chip.label)
                         : WidgetInfo::selected_labeled(WidgetRole::SelectableLabel, enabled, chip.selected, chip.label);
  });

  ChipResult result{response, false};
  std::optional<Response> remove;
  if (chip.removable) {
    const Rect button = Rect::from_center_size({rect.right() - 12.0f, rect.center().y}, {18.0f, 18.0f});
    remove = ui.interact(button, response.id.child("remove"), Sense::click());
    show_hover_tooltip(ui, *remove, chip.remove_tooltip);
    if (enabled && remove->clicked()) {
      result.removed = true;
      consume_activation_on_click(ui, *remove);
    }
  }

  if (ui.is_rect_visible(rect)) {
    float hover = 0.0f;
    if (!chip.disabled) {
      // The chip does not light up while the pointer is over its close button, which shows a
      // highlight of its own.
      const bool target = enabled && response.hovered() && !(remove && remove->hovered());
      hover = animation::transition(0.1f, Easing::EaseOutCubic, ui.ctx(), response.id.child("hover"),
                                    target ? 1.0f : 0.0f, t.reduced_motion, true)
                  .value;
    }
    Painter p = ui.painter().with_clip_rect(rect);
    const Color32 resting = chip.selected ? color::mix(t.surface, t.accent, t.dark ? 0.16f : 0.09f)
                                          : color::mix(t.bg_raised, t.surface_alt, 0.3f);
    const Color32 hovered = chip.selected ? color::mix(t.surface, t.accent, t.dark ? 0.24f : 0.14f) : t.surface_alt;
    p.rect_filled(rect, round, color::mix(resting, hovered, hover));

    const float start = rect.left() + 10.0f;
    const float cy = rect.center().y;
    if (has_icon) {
      paint_icon(chip.icon, p, Rect::from_center_size({start + 6.5f, cy}, {13.5f, 13.5f}), label_color);
    } else if (chip.dot) {
      p.circle_filled({start + 3.5f, cy}, 3.2f, *chip.dot);
    }
    const Vec2 label_pos{start + leading, cy - label->height() * 0.5f};
    p.text_layout(label_pos, std::move(label));

    if (remove) {
      const Vec2 c = remove->rect.center();
      if (remove->hovered() || remove->has_focus()) p.circle_filled(c, 7.5f, t.surface_alt);
      if (remove->has_focus()) p.circle_stroke(c, 7.5f, Stroke{1.25f, t.accent});
      paint_icon(icon::kClose, p, Rect::from_center_size(c, {10.5f, 10.5f}), remove->hovered() ? t.text : t.text_muted);
    }
    if (!chip.disabled && response.has_focus()) {
      p.rect_stroke(rect.shrink(0.75f), round, Stroke{1.5f, t.accent}, StrokeKind::Inside);
    }
  }
  if (result.removed) {
    // The close button lies inside the chip's rectangle, so one click may count for both. Clearing
    // both click flags keeps a caller from also toggling the chip it is about to remove.
    result.response.clicked_by[0] = false;
    result.response.fake_primary_click = false;
  }
  return result;
}

}  // namespace wenlo_kit
