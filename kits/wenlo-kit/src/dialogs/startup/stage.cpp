/*
 * Draws the main part of the startup dialog: the mark beside title, version and subtitle, then an
 * optional hint and the action cards. A single action spans the full width, while more are laid
 * out in two columns. Each card turns its hover, focus and press state into colours and reports a
 * click, and the stage returns the id of the clicked action. That id is a view, so it must not
 * outlive the text it refers to.
 */
#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace wenlo_kit::startup {

namespace {

constexpr IconCode kArrowRight = 10;

struct CardColors {
  Color32 fill;
  Color32 outline;
  Color32 tile_fill;
  Color32 tile_outline;
  Color32 icon;
  Color32 trailing;
};

// Computes the colours of one card, with t running from 0 at rest to 1 when fully hovered. The
// outline of a primary card, for example, moves from 24 to 66 percent accent.
CardColors card_colors(const Theme& th, bool primary, float t, bool pressed) {
  CardColors c;
  c.fill = th.dark ? color::mix(th.bg_raised, th.surface_alt, 0.85f * t) : color::mix(th.bg, th.surface_alt, 0.75f * t);
  // Applied on top of the hover fill, so a press remains distinct from hovering.
  if (pressed) c.fill = color::mix(c.fill, th.border, 0.22f);
  if (primary) {
    c.outline = color::mix(th.border, th.accent, 0.24f + 0.42f * t);
    c.tile_fill = th.accent;
    // The tile is stroked only when this colour is not transparent, so the default value stands
    // for no outline.
    c.tile_outline = Color32{};
    c.icon = th.on_accent;
    c.trailing = color::mix(th.text_muted, th.text, 0.35f + 0.65f * t);
  } else {
    c.outline = color::mix(th.border, th.text_muted, 0.14f + 0.28f * t);
    c.tile_fill = th.dark ? color::mix(th.surface, th.surface_alt, 0.45f + 0.35f * t) : th.bg_raised;
    c.tile_outline = th.border;
    c.icon = color::mix(th.text_muted, th.text, 0.42f + 0.58f * t);
    c.trailing = color::mix(th.text_muted, th.text, t);
  }
  return c;
}

}  // namespace

// Draws one card, 56 high, and returns whether it was clicked. Interaction is set up before the
// visibility test, so a card that is out of view keeps its place, its id and its hover state.
bool action_cards(Ui& ui, const Theme& theme, WidgetId card_id, const StartupAction& action, float width) {
  const Rect rect = ui.allocate_space({width, 56.0f});
  const Response response = ui.interact(rect, card_id, Sense::click());
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, ui.is_enabled(), action.label); });
  if (response.hovered()) ui.ctx().set_cursor(CursorIcon::PointingHand);
  // Keyboard focus counts like hovering, so both bring up the same highlight.
  const float t = timeline::hover(ui.ctx(), card_id, response.hovered() || response.has_focus());

  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter();
    const CardColors c = card_colors(theme, action.primary, t, response.is_pointer_button_down_on());
    const float cy = rect.center().y;
    const CornerRadius r9 = CornerRadius::same(9);
    p.rect(rect, r9, c.fill, Stroke{1.0f, c.outline}, StrokeKind::Inside);
    // Inset by 9, the corner radius, so that the light line stays on the straight part of the top
    // edge.
    p.line_segment({rect.min.x + 9.0f, rect.min.y + 1.0f}, {rect.max.x - 9.0f, rect.min.y + 1.0f},
                   Stroke{1.0f, Color32::white().gamma_multiply((theme.dark ? 14.0f : 170.0f) / 255.0f)});
    const Rect tile = Rect::from_min_size({rect.min.x + 12.0f, cy - 16.0f}, {32.0f, 32.0f});
    p.rect(tile, CornerRadius::same(7), c.tile_fill,
           c.tile_outline.is_transparent() ? Stroke::none() : Stroke{1.0f, c.tile_outline}, StrokeKind::Inside);
    paint_icon(action.icon, p, Rect::from_center_size(tile.center(), {15.5f, 15.5f}), c.icon);

    // The tile ends at 12 + 32 = 44, which leaves a gap of 11 before the text.
    const float x = rect.min.x + 55.0f;
    // Keeps 32 free on the right for the arrow. A card 250 wide leaves 250 - 32 - 55 = 163 for
    // text.
    const float max_w = std::max(rect.max.x - 32.0f - x, 40.0f);
    const ElidedText label = elide_text_to_width(p, action.label, FontId::proportional(13.0f), max_w);
    if (action.detail) {
      const ElidedText detail = elide_text_to_width(p, *action.detail, FontId::proportional(11.0f), max_w);
      // Label, gap and detail are centred as one block: heights of 16 and 14 make 32, so the label
      // starts 16 above the middle.
      const float block = label.layout->height() + 2.0f + detail.layout->height();
      const float top = cy - block / 2.0f;
      paint_text_layout_tinted(p, x, top, label.layout, theme.text);
      paint_text_layout_tinted(p, x, top + label.layout->height() + 2.0f, detail.layout, theme.text_muted);
    } else {
      paint_text_layout_tinted(p, x, cy - label.layout->height() / 2.0f, label.layout, theme.text);
    }
    // The arrow slides 3 to the right as t reaches 1, ending 8 short of the card's edge.
    paint_icon(kArrowRight, p, Rect::from_center_size({rect.max.x - 18.0f + 3.0f * t, cy}, {14.0f, 14.0f}), c.trailing);
    if (response.has_focus()) {
      p.rect_stroke(rect.shrink(0.75f), r9, Stroke{1.5f, theme.accent}, StrokeKind::Inside);
    }
  }
  consume_activation_keys(ui, response);
  return response.clicked();
}

std::optional<std::string_view> stage_ui(Ui& ui, const Theme& theme, const StartupDialog& d) {
  // The tile of 50 and the spacing of 14 take 64 of the 96; the rest remains free on the right.
  const float TW = std::max(ui.available_width() - 96.0f, 160.0f);
  ui.horizontal([&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 14.0f;
    icon_tile(row, theme, d.mark, 50.0f, 1, false, 0.0f);
    row.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
      col.set_width(TW);
      col.style_mut().spacing.item_spacing.y = 4.0f;
      col.horizontal([&](Ui& title) {
        title.style_mut().spacing.item_spacing = {8.0f, 4.0f};
        dialogs::line_text(title, d.title, dialogs::strong(19.5f), theme.text);
        if (d.version) pill(title, theme, kNoIcon, "v" + std::string(*d.version), 0, false, 0.0f);
      });
      if (!d.subtitle.empty()) dialogs::wrapped_text(col, d.subtitle, dialogs::regular(12.5f), theme.text_muted);
    });
  });
  if (d.hint) {
    ui.add_space(10.0f);
    dialogs::wrapped_text(ui, *d.hint, dialogs::regular(12.0f), theme.text_muted);
  }
  std::optional<std::string_view> chosen;
  // Returns before the gap below, so a stage without actions leaves no blank space at its end.
  if (d.actions.empty()) return chosen;
  ui.add_space(14.0f);
  const float F = std::max(ui.available_width(), 200.0f);
  if (d.actions.size() == 1) {
    if (action_cards(ui, theme, d.id.child("action", 0), d.actions[0], F)) chosen = d.actions[0].id;
    return chosen;
  }
  // Two columns share the width less the gap of 10, rounded down so the pair cannot exceed it by a
  // fraction: 411 gives 200 each.
  const float CW = std::max(std::floor((F - 10.0f) / 2.0f), 120.0f);
  ui.with_layout(Layout::top_down(Align::Min), [&](Ui& grid) {
    grid.style_mut().spacing.item_spacing.y = 10.0f;
    // Steps through the actions in pairs. With five, the rows hold 0 and 1, then 2 and 3, and the
    // last card stands alone at column width.
    for (std::size_t k = 0; k < d.actions.size(); k += 2) {
      if (k + 1 < d.actions.size()) {
        grid.horizontal([&](Ui& pair) {
          pair.style_mut().spacing.item_spacing.x = 10.0f;
          for (std::size_t i = k; i < k + 2; ++i) {
            // The index in the id keeps cards apart even if two actions share the same id text.
            if (action_cards(pair, theme, d.id.child("action", i), d.actions[i], CW)) chosen = d.actions[i].id;
          }
        });
      } else if (action_cards(grid, theme, d.id.child("action", k), d.actions[k], CW)) {
        chosen = d.actions[k].id;
      }
    }
  });
  return chosen;
}

}  // namespace wenlo_kit::startup
