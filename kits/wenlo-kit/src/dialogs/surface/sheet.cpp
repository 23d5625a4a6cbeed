/*
 * Lays out and runs a modal sheet for one frame: a dimmed backdrop, a centred card with header,
 * scrolling body and optional footer, and the ways to close it. present_content first fixes the
 * size limits, then shows the backdrop and the card, in that order, because each is moved to the
 * top as it is done. Sizes known only after layout, such as the footer height and the card's rect,
 * are carried over to the next frame, with a repaint when they change. Closing is only reported in
 * the outcome; the sheet does not take itself down.
 */
#include "wenlo_kit/dialogs/surface/sheet.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/scrim.hpp"
#include "wenlo_kit/dialogs/motion/effects.hpp"
#include "wenlo_kit/dialogs/surface/frame.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"

namespace wenlo_kit::dialogs {

// Works on a copy. NaN and infinite widths are ignored and leave the old width; finite ones below
// 240 become 240.
SheetSpec SheetSpec::with_width(float w) const {
  SheetSpec s = *this;
  if (std::isfinite(w)) s.width = std::max(w, 240.0f);
  return s;
}

namespace sheet {

namespace {

constexpr std::uint8_t kCardRadius = 12;

// Margins are clamped to what a frame's margin byte holds, in whole pixels.
float margin(float v) { return std::trunc(std::clamp(v, -128.0f, 127.0f)); }

}  // namespace

// The outer margin is 4% of each side, at most 24: a 400 px wide screen gets 16, a 1280 px one
// gets 24. A NaN width or height limit means all the available space.
Bounds bounds(const Rect& screen, float width, std::optional<float> max_height) {
  const float mx = std::min(0.04f * screen.width(), 24.0f);
  const float my = std::min(0.04f * screen.height(), 24.0f);
  Bounds b;
  b.available = Rect{{screen.min.x + mx, screen.min.y + my}, {screen.max.x - mx, screen.max.y - my}};
  const float aw = b.available.width();
  const float ah = b.available.height();
  const float requested = std::isnan(width) ? aw : width;
  // The lower bound is itself capped by the available width, so the sheet never outgrows it: with
  // 150 px available the result is 150, not 200. The height below follows the same pattern with
  // 140.
  b.width = std::max(std::min(aw, requested), std::min(aw, 200.0f));
  float c = ah;
  if (max_height) c = std::min(ah, std::isnan(*max_height) ? ah : *max_height);
  b.height_cap = std::max(c, std::min(ah, 140.0f));
  return b;
}

// For a cap of 600, a header of 70, margins of 14 and 16 and a footer of 58, the body may take 600
// - 70 - 14 - 16 - 58 - 4 = 438. It is never given less than 40, however low the cap.
float body_height_limit(float cap, float header_height, float top, float bottom, float footer_height) {
  return std::max(cap - header_height - top - bottom - footer_height - 4.0f, 40.0f);
}

void paint_scrim(Context& ctx, Painter& painter, const Theme& theme, float t) {
  paint::scrim(painter, ctx.screen_rect(), 0, theme.dark, t);
}

bool scrim_clicked(Context& ctx, const Response& backdrop, const Rect& card) {
  if (!backdrop.clicked()) return false;
  std::optional<Vec2> pos = ctx.input().interact_pos();
  if (!pos) pos = ctx.input().latest_pos();
  // A click without any known position counts as outside the card. Below, points exactly on the
  // card's edge count as inside.
  if (!pos) return true;
  return pos->x < card.min.x || pos->x > card.max.x || pos->y < card.min.y || pos->y > card.max.y;
}

SheetOutcome<void> present_content(const SheetSpec& spec, Context& ctx, const Content& body, const Content& footer) {
  const Theme theme = theme::of_ctx(ctx);
  const Rect screen = ctx.screen_rect();
  const Bounds b = bounds(screen, spec.width, spec.max_height);
  const float W = b.width;
  const float H = b.height_cap;

  const timeline::Entrance e = timeline::entrance(ctx, spec.id, spec.instant);
  const float shake_x = spec.shake_id ? effects::shake(ctx, *spec.shake_id) : 0.0f;
  // Sampled before the body and footer run, so a popup they close during this frame still keeps
  // Escape from the sheet.
  const bool popup_open = popup::any_open(ctx);

  bool closed = false;
  const bool has_footer = static_cast<bool>(footer);
  const WidgetId footer_key = ui_state::sheet_footer_key(spec.id);
  // The footer height known from before. The body needs it now, although the footer is laid out
  // only after the body.
  const float FH = ui_state::get_f32_sheet(ctx, spec.id, has_footer);

  // The backdrop: a full-screen layer under the card that paints the scrim and takes the clicks
  // that miss the card. It is the sheet's modal layer, so everything below it is blocked.
  const Area backdrop = Area(spec.id.child("dk-backdrop")).order(Order::Foreground).fixed_pos(screen.min);
  const auto scrim = backdrop.show(ctx, [&](Ui& ui) {
    // Clicks only: the backdrop never takes keyboard focus.
    auto [rect, response] = ui.allocate_exact_size(screen.size(), Sense::from_bits(Sense::kClick));
    Painter painter = ui.painter();
    paint_scrim(ctx, painter, theme, e.scrim_opacity);
    return response;
  });
  ctx.layers().move_to_top(backdrop.layer());
  const bool top_modal = ui_state::register_modal_layer(ctx, backdrop.layer());

  const Area card_area = Area(spec.id.child("dialog"))
                             .order(Order::Foreground)
                             .fixed_pos(screen.center() + Vec2{shake_x, e.slide_offset})
                             .pivot(Align2::center_center());
  // Read before the card is shown, so that it can be compared with this frame's rect further down.
  const std::optional<Rect> previous = ctx.layers().rect_of(card_area.layer());

  const auto shown = card_area.show(ctx, [&](Ui& ui) {
    if (spec.instant && ui.is_sizing_pass()) ctx.passes().request_discard(std::string(kMeasureReason));
    ui.set_max_height(H);
    Painter painter = ui.painter();
    // The shadow belongs under the card, but its shape needs the final rect, so its place in the
    // paint order is reserved here and filled after layout.
    const PainterSlot shadow_slot = painter.reserve();
    ui.set_opacity(e.surface_opacity);

    const Frame card = Frame::none().with_fill(theme.surface).with_corner_radius(CornerRadius::same(12));
    const Rect R = card.show(ui, [&](Ui& column) {
      // The original spacing is saved before the column's vertical gap is set to 0. Header, body
      // and footer then touch, while the body and footer contents get the normal spacing back.
      const Vec2 spacing = column.item_spacing();
      column.set_width(W);
      column.style_mut().spacing.item_spacing.y = 0.0f;

      const frame::HeaderLayout head = frame::header(column, spec, theme, W, closed);
      // 44 is the two side margins of 22, so a 480 px sheet has 436 px of content width.
      const float CW = std::max(W - 44.0f, 60.0f);
      const float BP = has_footer ? 16.0f : 20.0f;
      const float BH = body_height_limit(H, head.height, head.body_top, BP, FH);

      Frame panel = Frame::none().with_inner_margin(
          Margin{margin(22.0f), margin(22.0f), margin(head.body_top), margin(BP)});
      panel.show(column, [&](Ui& inner) {
        inner.style_mut().spacing.item_spacing = spacing;
        inner.set_width(CW);
        ScrollArea::vertical().id_salt("dk-body-scroll").max_height(BH).show(inner, [&](Ui& region) {
          region.style_mut().spacing.item_spacing = spacing;
          region.set_width(region.available_width());
          body(region);
        });
      });
      if (has_footer) frame::footer(column, W, CW, spacing, footer_key, FH, theme, footer);
    }).response.rect;

    painter.fill(shadow_slot, {modal::shadow(R, kCardRadius, theme.dark, e.settle_progress)});
    modal::paint_surface(painter, R, kCardRadius, theme, e.surface_opacity);
    // Without a header there is no close button in the band, so a sheet of tone 1 gets one over
    // the card's corner.
    if (!spec.show_header && spec.tone == 1) frame::overlay_icon_button(ui, R, spec.close_label, closed);
    return R;
  });
  const Rect R = shown.inner;
  ctx.layers().move_to_top(card_area.layer());

  // A popup, a higher modal or a focused input composing text keeps Escape from the sheet.
  const bool escape_free = !popup_open && top_modal && !ctx.focus().keeps_escape();
  // consume_escape comes last in the condition, so the key is taken only when this sheet will
  // close on it and stays available to others otherwise.
  if (escape_free && spec.close_on_escape && ui_input::consume_escape(ctx)) closed = true;

  if (previous && previous->is_positive()) {
    const Rect now = shown.response.rect;
    const float d = std::max(std::abs(now.width() - previous->width()), std::abs(now.height() - previous->height()));
    if (d > 0.5f) ctx.request_repaint();  // NaN compares false: ignored
  }

  if (spec.dismiss_on_scrim && scrim_clicked(ctx, scrim.inner, R)) closed = true;
  return SheetOutcome<void>{R, closed};
}

}  // namespace sheet
}  // namespace wenlo_kit::dialogs
