/*
 * Draws one menu row with its icon or check mark, label, shortcut and hover fade, and returns its
 * response. MenuItem::show turns an item's own disabled flag into a disabled ui, and item_ui then
 * draws from the ui's state alone. Each row also reports its width and its id to the surrounding
 * menu, which uses them for keyboard navigation and for aligning the rows.
 */
#include "wenlo_kit/menu/menu_item.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/memory/menu_state.hpp"
#include "wenlo_kit/menu/menu_config.hpp"
#include "wenlo_kit/menu/menu_navigation.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

// Adding 0.5 before the cut rounds to nearest: 101 at 0.25 is 25.25, then 25.75, and gives 25. The
// clamp keeps 255 at full strength from overflowing the byte.
std::uint8_t scale_channel(std::uint8_t c, float t) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * t + 0.5f, 0.0f, 255.0f));
}
// Scales alpha along with the colour channels, as premultiplied colours need in order to fade
// evenly.
Color32 scale(Color32 c, float t) {
  return Color32::from_rgba_premultiplied(scale_channel(c.r, t), scale_channel(c.g, t), scale_channel(c.b, t),
                                          scale_channel(c.a, t));
}

}  // namespace

MenuItem MenuItem::create(std::string_view label) {
  MenuItem item;
  item.label = std::string(label);
  return item;
}

Response MenuItem::show(Ui& ui) const {
  if (enabled || !ui.is_enabled()) {
    if (enabled) return menu::item_ui(*this, ui);
    MenuItem drawn = *this;
    // item_ui hands disabled items back to show, so the copy must be marked enabled or the two
    // would call each other without end.
    drawn.enabled = true;
    return menu::item_ui(drawn, ui);
  }
  const bool was_enabled = ui.is_enabled();
  ui.disable();
  MenuItem drawn = *this;
  drawn.enabled = true;
  Response r = menu::item_ui(drawn, ui);
  ui.restore_enabled(was_enabled);
  return r;
}

namespace menu {

Response item_ui(const MenuItem& item, Ui& ui) {
  if (!item.enabled) return item.show(ui);
  Context& ctx = ui.ctx();
  const Theme theme = theme::of_ui(ui);

  std::string shortcut_text;
  if (item.shortcut) shortcut_text = shortcut_label_for_key(*item.shortcut).value_or(std::string());
  const auto label = layout_text_galley(ctx, item.label, FontId::proportional(13.0f), theme.text);
  const auto shortcut = layout_text_galley(ctx, shortcut_text, FontId::proportional(12.0f), theme.text_muted);
  const float shortcut_width = shortcut_text.empty() ? 0.0f : shortcut->width();
  // The 64 covers the 30 before the label, the 9 after the shortcut and a gap of 25. A label of
  // 120 and a shortcut of 40 give 224: the label ends at 150 and the shortcut starts at 224 - 40 -
  // 9 = 175.
  const float natural = std::max(label->width() + shortcut_width + 64.0f, 200.0f);

  if (const MenuScope* scope = find_menu_scope(ui); scope != nullptr && !scope->config.bar && std::isfinite(natural)) {
    // The natural width is passed on, not the stretched one, which would only echo the room the
    // menu already has.
    ui_state::menu_nav_update_item(ctx, scope->root, natural);
  }
  const float available = ui.available_width();
  const float width = std::isnan(available) ? natural : std::max(natural, available);
  auto [rect, response] = ui.allocate_exact_size({width, kMenuRowHeight}, Sense::click());
  // Registered before the visibility test, so the arrow keys can also reach rows scrolled out of
  // view.
  register_navigation_item(ui, response);
  const bool enabled = ui.is_enabled();
  response.widget_info([&] {
    return item.checked ? WidgetInfo::selected_labeled(WidgetRole::Button, enabled, true, item.label)
                        : WidgetInfo::labeled(WidgetRole::Button, enabled, item.label);
  });
  if (!ui.is_rect_visible(rect)) return response;

  Painter painter = ui.painter();
  const bool lit = response.hovered() || response.has_focus();
  const float t = animation::transition(0.1f, Easing::EaseOutCubic, ctx, response.id.child("hover"), lit ? 1.0f : 0.0f,
                                        theme.reduced_motion, true)
                      .value;
  if (t > 0.0f) {
    const Rect lit_rect = rect.expand2({-4.0f, -1.0f});
    if (item.attention) {
      const auto alpha = static_cast<std::uint8_t>(std::clamp(34.0f * t, 0.0f, 255.0f));
      // Fades by alpha instead of scaling: halfway through, 34 * 0.5 gives an alpha of 17.
      if (alpha > 0) painter.rect_filled(lit_rect, CornerRadius::same(6), Color32::from_rgba_unmultiplied(0xF5, 0x9E, 0x0B, alpha));
    } else {
      painter.rect_filled(lit_rect, CornerRadius::same(6), scale(theme.accent_tint, t));
    }
  }
  if (response.has_focus()) {
    painter.rect_stroke(rect.shrink(0.5f), CornerRadius::same(4), Stroke{1.0f, theme.accent}, StrokeKind::Inside);
  }
  Color32 content = theme.text;
  // The order sets precedence: disabled beats danger, and danger beats attention.
  if (!enabled) {
    content = scale(theme.text_muted, 0.5f);
  } else if (item.danger) {
    content = theme.danger;
  } else if (item.attention) {
    content = theme.dark ? Color32::from_rgb(0xFB, 0x92, 0x3C) : Color32::from_rgb(0xC2, 0x41, 0x0C);
  }
  const float cy = rect.center().y;
  // A checked item shows the check mark in place of its own icon, as both share one slot.
  const IconCode icon = item.checked ? icon::kCheckMark : item.icon;
  paint_icon(icon, painter, Rect::from_center_size({rect.min.x + 15.0f, cy}, {16.0f, 16.0f}), content);
  painter.text({rect.min.x + 30.0f, cy}, Align2::left_center(), item.label, FontId::proportional(13.0f), content);
  if (!shortcut_text.empty()) {
    const Color32 muted = enabled ? theme.text_muted : scale(theme.text_muted, 0.5f);
    painter.add(TextShape{{rect.max.x - shortcut_width - 9.0f, cy - shortcut->height() / 2.0f}, shortcut, muted});
  }
  return response;
}

}  // namespace menu
}  // namespace wenlo_kit
