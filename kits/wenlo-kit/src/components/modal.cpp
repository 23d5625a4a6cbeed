/*
 * Lays out a modal dialog over a scrim: a header, a scrolling body and an optional footer on one
 * surface. modal::show_with settles size, entrance and position, then modal_area registers the
 * layer and runs modal_content_frame inside an Area. Close button, Escape and scrim click all end
 * in one dismissed flag, which is returned to the caller. The footer height, the dialog's last
 * rectangle, the last frame it was shown and the armed scrim press carry over between frames, so a
 * changed size asks for one more repaint.
 */
#include "wenlo_kit/components/modal.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/scrim.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"

namespace wenlo_kit {

namespace {

constexpr IconCode kCloseIcon = 76;
constexpr std::string_view kMeasureReason = "measure startup dialog before presenting the workspace";

float ease_out_cubic(float x) {
  // The input is clamped first, so times before the start give 0 and times past the end give 1.
  // Halfway, u is 0.5 and the result is 1 - 0.125 = 0.875.
  const float u = 1.0f - std::clamp(x, 0.0f, 1.0f);
  return 1.0f - u * u * u;
}

// Rounds and clamps before narrowing, so 300 becomes 255 instead of wrapping round to 44.
std::uint8_t alpha_of(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

Color32 tone_color(const Theme& t, Intent tone) {
  return tone == Intent::Accent ? t.accent_strong : intent_color(t, tone);
}

void separator_row(Ui& ui, float width, Color32 color) {
  // The row takes its one unit of height before the visibility test, so the layout stays the same
  // whether or not the line is drawn.
  auto [rect, r] = ui.allocate_exact_size({width, 1.0f}, Sense::hover());
  (void)r;
  if (!ui.is_rect_visible(rect)) return;
  const float y = rect.center().y;
  ui.painter().line_segment({rect.left(), y}, {rect.right(), y}, Stroke{1.0f, color});
}

void icon_badge(Ui& ui, const Theme& t, IconCode icon, Intent tone) {
  auto [rect, r] = ui.allocate_exact_size({34.0f, 34.0f}, Sense::hover());
  (void)r;
  if (!ui.is_rect_visible(rect)) return;
  Color32 fill;
  Color32 outline;
  Color32 ink;
  if (tone == Intent::Neutral) {
    fill = t.dark ? color::mix(t.bg_raised, t.surface, 0.55f) : t.bg_raised;
    outline = t.border;
    ink = t.text_muted;
  } else {
    const Color32 c = tone_color(t, tone);
    // Fill and outline are blends of the tone with the theme's own colours, with more tone in dark
    // themes; the icon takes the tone at full strength.
    fill = color::mix(t.bg_raised, c, t.dark ? 0.15f : 0.09f);
    outline = color::mix(t.border, c, t.dark ? 0.34f : 0.24f);
    ink = c;
  }
  Painter p = ui.painter();
  p.rect_filled(rect, CornerRadius::same(8), fill);
  p.rect_stroke(rect, CornerRadius::same(8), Stroke{1.0f, outline}, StrokeKind::Inside);
  paint_icon(icon, p, Rect::from_center_size(rect.center(), {16.5f, 16.5f}), ink);
}

}  // namespace

float modal_title_column_width(float width, float s, bool badge, bool closable) {
  // With width 400, spacing 8, a badge and a close button this gives 400 - 36 - 38 - 60 = 266. The
  // floor of 32 keeps a usable column when the subtractions would leave less or go negative.
  return std::max(width - 36.0f - (closable ? 30.0f + s : 0.0f) - (badge ? 2.0f * s + 44.0f : 0.0f), 32.0f);
}

// Sets close to true on a click and leaves it alone otherwise, so the caller has to start it as
// false. The returned response covers the whole band, and its height goes into the body's height
// limit.
Response modal_header(Ui& ui, const Theme& t, float width, const ModalHeader& h, bool& close) {
  return paint_popover_frame(ui, t, [&](Ui& band) {
           band.set_width(std::max(width - 36.0f, 40.0f));
           band.horizontal([&](Ui& row) {
             // A tone of None means no badge at all, and h.icon is then ignored.
             const bool badge = h.tone != Intent::None;
             const float s = row.item_spacing().x;
             if (badge) {
               icon_badge(row, t, h.icon, h.tone);
               row.add_space(8.0f);
             }
             // On a very narrow dialog the column gives way before the dialog grows.
             const float room = std::max(row.available_width() - (h.closable ? 28.0f + s : 0.0f), 0.0f);
             const float column = std::min(modal_title_column_width(width, s, badge, h.closable), room);
             row.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
               col.set_width(column);
               col.style_mut().spacing.item_spacing.y = 2.0f;
               wrapped_label(col, h.title, FontId{15.5f, FontFamily::Emphasis}, t.text);
               if (h.subtitle) wrapped_label(col, *h.subtitle, FontId::proportional(12.0f), t.text_muted);
             });
             if (h.closable) {
               // At the row's end, without a child layout that would take the whole height.
               row.add_space(std::max(row.available_width() - 28.0f, 0.0f));
               const Response r = icon_button::show(
                   row, IconButton{.label = h.close_label, .icon = kCloseIcon, .variant = ButtonVariant::Ghost, .size = 2});
               if (r.clicked()) close = true;
             }
           });
         })
      .response;
}

namespace modal {

Rect available_rect(const Context& ctx) {
  const Rect screen = ctx.screen_rect();
  // Margins are a tenth of the screen, up to 12 at the sides and 8 above and below. A screen 1000
  // wide loses 12 on each side; one 100 wide loses 10 and leaves 80.
  const float ix = std::clamp(screen.width() * 0.1f, 0.0f, 12.0f);
  const float iy = std::clamp(screen.height() * 0.1f, 0.0f, 8.0f);
  Rect r{{screen.min.x + ix, screen.min.y + iy}, {screen.max.x - ix, screen.max.y - iy}};
  // On a tiny screen the rectangle grows right and down from its top left corner to at least 32,
  // so it can pass the screen's edge but is not inverted.
  r.max.x = std::max(r.max.x, r.min.x + 32.0f);
  r.max.y = std::max(r.max.y, r.min.y + 32.0f);
  return r;
}

ModalEnter chrome_enter(Context& ctx, WidgetId id, bool instant) {
  // Without an animation the default ModalEnter is returned and no start time is looked up.
  if (instant || theme::of_ctx(ctx).reduced_motion) return {};
  const double start = enter_state(ctx, id);
  const float e = static_cast<float>(std::max(timeline::now(ctx) - start, 0.0));
  // 0.22 s is the longest of the three timings below, so repaints are requested until every one of
  // them has finished.
  if (e < 0.22f) ctx.request_repaint();
  ModalEnter out;
  out.scrim = ease_out_cubic(e / 0.17f);
  out.surface = ease_out_cubic(e / 0.13f);
  const float p = std::clamp(e / 0.22f, 0.0f, 1.0f);
  // A critically damped spring curve, divided by its own value at p = 1 so that it ends on exactly
  // 1. At p = 0.5 it is 0.908 / 0.997, about 0.911, which leaves an offset of about 1.07 out of
  // 12.
  out.motion = std::clamp((1.0f - (1.0f + 8.0f * p) * std::exp(-8.0f * p)) / (1.0f - 9.0f * std::exp(-8.0f)), 0.0f, 1.0f);
  out.offset = 12.0f * (1.0f - out.motion);
  return out;
}

Shape shadow(const Rect& rect, std::uint8_t corner_radius, bool dark, float appearance) {
  // A NaN or infinite appearance counts as 0, so nothing is drawn for it.
  const float t = std::isfinite(appearance) ? std::clamp(appearance, 0.0f, 1.0f) : 0.0f;
  if (t <= 0.01f) return EmptyShape{};
  // The offset starts at half its full size while the alpha starts from zero. In a dark theme at t
  // = 0.5, e is 0.75, the offset is round(7.5) = 8 and the alpha is 48.
  const float e = 0.5f + 0.5f * t;
  Shadow s;
  s.offset = {0.0f, std::clamp(std::round((dark ? 10.0f : 8.0f) * e), -128.0f, 127.0f)};
  s.blur = dark ? 28.0f : 24.0f;
  s.color = Color32::from_rgba_premultiplied(0, 0, 0, alpha_of((dark ? 96.0f : 24.0f) * t));
  return RectShape{s.shadow_rect(rect), CornerRadius::same(corner_radius), s.color, Stroke::none(), StrokeKind::Inside,
                   s.blur};
}

// Strokes the border and, in dark themes, a faint highlight one unit below the top edge. The
// result is the highlight's side inset, or 0 for a light theme or an invisible surface; it is
// returned even when the dialog is too narrow for the line.
float paint_surface(Painter& painter, const Rect& rect, std::uint8_t corner_radius, const Theme& th, float appearance) {
  const float t = std::isfinite(appearance) ? std::clamp(appearance, 0.0f, 1.0f) : 0.0f;
  if (t <= 0.01f) return 0.0f;
  const Color32 base =
      th.dark ? color::mix(th.border, Color32::white(), 0.07f) : Color32::from_rgba_unmultiplied(15, 23, 42, 24);
  painter.rect_stroke(rect, CornerRadius::same(corner_radius), Stroke{1.0f, base.gamma_multiply(t)}, StrokeKind::Inside);
  if (!th.dark) return 0.0f;
  const float inset = std::max(static_cast<float>(corner_radius), 10.0f);
  if (rect.width() > 2.0f * inset + 8.0f) {
    const std::uint8_t a = alpha_of(16.0f * t);
    painter.line_segment({rect.left() + inset, rect.top() + 1.0f}, {rect.right() - inset, rect.top() + 1.0f},
                         Stroke{1.0f, Color32{a, a, a, a}});
  }
  return inset;
}

// Dismisses in two ways: a click on the area at a known position outside the dialog, or a press
// outside followed by a release outside. A press that starts in the dialog stores false, so
// dragging out and letting go does not pass the second test.
bool scrim_dismiss(Context& ctx, WidgetId id, const Response& area, const Rect& dialog) {
  const WidgetId key = id.child("scrim-armed");
  const Rect screen = ctx.screen_rect();
  const auto state = ui_input::primary_press_state(ctx);
  bool outside = false;
  bool layer_ok = true;
  if (state.interact_pos) {
    const Vec2 pos = *state.interact_pos;
    outside = screen.contains(pos) && !dialog.contains(pos);
    const auto layer = ctx.layers().layer_at(pos);
    // A press on a higher layer, such as a popup above the dialog, must not arm the scrim. Having
    // no layer at the position counts as fine.
    layer_ok = !layer || layer->order == Order::Background || layer->order == Order::Middle || *layer == area.layer;
  }
  // Arming comes before the release test, so a press and release that arrive in the same frame
  // still work. Each press overwrites the previous answer.
  if (state.pressed) ui_state::set_bool(ctx, key, outside && layer_ok);
  // A click whose position is unknown might have been inside: it does not dismiss.
  if (area.clicked() && state.interact_pos && !dialog.contains(*state.interact_pos)) {
    ui_state::clear_bool(ctx, key);
    return true;
  }
  if (!state.released) return false;
  const bool armed = ui_state::get_bool(ctx, key);
  // A release uses up the armed state even when it does not dismiss, so it cannot pair with a
  // later release.
  ui_state::clear_bool(ctx, key);
  return outside && armed;
}

Response footer(Context& ctx, Ui& ui, float width, Color32 separator, Color32 fill, float stored, WidgetId key,
                const std::function<void(Ui&)>& content) {
  separator_row(ui, width, separator);
  Frame band;
  // The order is left, right, top, bottom; the side margins add up to the 40 taken off the width
  // below. The two bottom corners match the surface's radius of 12.
  band.inner_margin = Margin{20.0f, 20.0f, 12.0f, 12.0f};
  band.fill = fill;
  band.corner_radius = CornerRadius{0, 0, 12, 12};
  const Response r = band.show(ui, [&](Ui& inner) {
                           inner.set_width(std::max(width - 40.0f, 0.0f));
                           if (content) content(inner);
                         }).response;
  // The added 1 is the separator row. The body was already laid out with the stored height, so a
  // new one is saved for the next frame: a band of 60 over a stored 54 saves 61. Differences up to
  // 0.5 are ignored to avoid endless repaints.
  const float measured = std::max(r.rect.height() + 1.0f, 54.0f);
  if (std::abs(measured - stored) > 0.5f) {
    ui_state::insert_f32(ctx, key, measured);
    ctx.request_repaint();
  }
  return r;
}

float body_max_height(float dialog_height, float header_height, float footer_height, bool has_footer) {
  // 30 and 36 are the body's vertical margins in modal_content_frame, 16 + 14 with a footer and 16
  // + 20 without, and must follow them. A dialog of 600 with a header of 60 and a footer of 61
  // leaves 446.
  return std::max(dialog_height - header_height - (has_footer ? 30.0f : 36.0f) - footer_height - 3.0f, 0.0f);
}

ModalResponse show_with(Context& ctx, const Modal& m, const std::function<void(Ui&)>& body,
                        const std::function<void(Ui&)>& footer_fn) {
  const Theme t = theme::of_ctx(ctx);
  const Rect avail = available_rect(ctx);
  // A NaN width means as wide as the screen allows.
  const float desired = std::isnan(m.width) ? avail.width() : m.width;
  // The minimum of 180 is itself capped by the available width: a request for 100 becomes 180, but
  // 150 where only 150 is available. Height works the same way with 120.
  const float width = std::max(std::min(avail.width(), desired), std::min(avail.width(), 180.0f));
  const float limit = m.max_height && !std::isnan(*m.max_height) ? *m.max_height : avail.height();
  const float height = std::max(std::min(avail.height(), limit), std::min(avail.height(), 120.0f));
  const bool has_footer = static_cast<bool>(footer_fn);

  ModalFrame frame;
  // The frame holds pointers to arguments and to a local flag, so it must not be kept after this
  // call.
  frame.modal = &m;
  frame.theme = t;
  frame.enter = chrome_enter(ctx, m.id, m.measure_first);
  frame.height = height;
  frame.width = width;
  frame.content_width = std::max(width - 40.0f, 40.0f);
  frame.has_footer = has_footer;
  frame.footer_key = ui_state::modal_footer_key(m.id);
  frame.footer_height = ui_state::modal_footer_height(ctx, m.id, has_footer);
  bool dismissed = false;
  frame.dismissed = &dismissed;
  frame.body = &body;
  frame.footer = &footer_fn;

  // Centred and moved down by the entrance offset, kept on the screen by last frame's size.
  const Area probe(m.id.child("dialog"));
  // The probe shares its id with the real area below, which is how last frame's rectangle is found
  // before the new position is chosen.
  const std::optional<Rect> before = ctx.layers().rect_of(probe.layer());
  const Rect screen = ctx.screen_rect();
  Vec2 centre = screen.center() + Vec2{0.0f, frame.enter.offset};
  if (before) {
    const Vec2 half = before->size() * 0.5f;
    // The upper bound is raised to the lower one when the dialog is larger than the screen,
    // because std::clamp needs ordered bounds. With a screen 700 high, a dialog of 694 and an
    // offset of 12, the centre 362 is held at 353.
    centre.x = std::clamp(centre.x, screen.min.x + half.x, std::max(screen.max.x - half.x, screen.min.x + half.x));
    centre.y = std::clamp(centre.y, screen.min.y + half.y, std::max(screen.max.y - half.y, screen.min.y + half.y));
  }
  Area area(m.id.child("dialog"));
  area.order(Order::Foreground).pivot(Align2::center_center()).fixed_pos(centre);
  const ModalAreaResult shown = modal_area(ctx, area, [&](Ui& ui) -> std::optional<Rect> {
    return modal_content_frame(ui, frame);
  });

  // The order of the tests matters: Escape is consumed last, so an open popup or a dialog higher
  // up can still use the key.
  if (!shown.popup_open && shown.top_most && m.close_on_escape && ui_input::consume_escape(ctx)) dismissed = true;
  const std::optional<Rect> after = ctx.layers().rect_of(area.layer());
  if (before && after &&
      (std::abs(before->width() - after->width()) > 0.5f || std::abs(before->height() - after->height()) > 0.5f)) {
    // The position was clamped with the old size, so a changed size needs another frame to settle.
    ctx.request_repaint();
  }
  const Rect dialog = shown.dialog.value_or(shown.response.rect);
  // The click that opened the dialog was never aimed at its scrim: nothing counts before the
  // dialog has been on the screen for a frame.
  const WidgetId shown_key = m.id.child("wenlo-modal-shown");
  const std::optional<std::uint64_t> last = ctx.memory().get<std::uint64_t>(shown_key);
  ctx.memory().put<std::uint64_t>(shown_key, ctx.frame_nr());
  // A gap in frame numbers means the dialog was closed in between: last 10 and now 12 is a new
  // opening, 10 and 11 is not. An armed press left from the earlier showing is then dropped.
  if (!last || *last + 1 < ctx.frame_nr()) {
    ui_state::clear_bool(ctx, m.id.child("scrim-armed"));
  } else if (m.dismiss_on_scrim_click && scrim_dismiss(ctx, m.id, shown.response, dialog)) {
    dismissed = true;
  }
  return {dialog, dismissed};
}

}  // namespace modal

ModalAreaResult modal_area(Context& ctx, const Area& area, const std::function<std::optional<Rect>(Ui&)>& frame) {
  ModalAreaResult out;
  out.top_most = ui_state::register_modal_layer(ctx, area.layer());
  // Read before the content runs, so a popup that closes itself during this frame still holds back
  // the dialog's Escape.
  out.popup_open = popup::any_open(ctx);
  auto inner = area.show(ctx, [&](Ui& ui) { return frame(ui); });
  out.response = inner.response;
  out.dialog = inner.inner;
  return out;
}

Rect modal_content_frame(Ui& ui, const ModalFrame& f) {
  Context& ctx = ui.ctx();
  const Modal& m = *f.modal;
  const Theme& t = f.theme;
  if (m.measure_first && ui.is_sizing_pass()) ctx.passes().request_discard(std::string(kMeasureReason));
  paint_modal_scrim(ctx, ui, t.dark, f.enter.scrim);
  ui.set_max_height(f.height);
  Painter under = ui.painter();
  // The shadow has to lie under the surface, but its rectangle is known only after layout. The
  // slot keeps its place in the paint order and is filled at the end.
  const PainterSlot slot = under.reserve();
  // Saved because the dialog sets its vertical spacing to zero to join header, body and footer;
  // the caller's content gets the normal spacing back.
  const Vec2 spacing = ui.item_spacing();
  const Color32 separator = t.dark ? color::mix(t.border, t.surface, 0.3f) : t.border;

  Rect dialog;
  ui.scope([&](Ui& scope) {
    // The fade is limited to this scope, so the scrim keeps its own opacity.
    scope.multiply_opacity(f.enter.surface);
    Frame surface;
    surface.fill = t.surface;
    surface.corner_radius = CornerRadius::same(12);
    dialog = surface.show(scope, [&](Ui& d) {
                       d.set_width(f.width);
                       d.style_mut().spacing.item_spacing.y = 0.0f;
                       bool close = false;
                       const ModalHeader header{m.title, m.close_label, m.subtitle, m.icon, m.icon_tone, m.close_button};
                       const float header_h = modal_header(d, t, f.width, header, close).rect.height();
                       if (close && f.dismissed != nullptr) *f.dismissed = true;
                       separator_row(d, f.width, separator);
                       Frame body_frame;
                       body_frame.inner_margin = Margin{20.0f, 20.0f, 16.0f, f.has_footer ? 14.0f : 20.0f};
                       body_frame.show(d, [&](Ui& b) {
                         ScrollArea::vertical()
                             .id_salt("modal-body")
                             .max_height(modal::body_max_height(f.height, header_h, f.footer_height, f.has_footer))
                             .show(b, [&](Ui& content) {
                               content.set_width(f.content_width);
                               content.style_mut().spacing.item_spacing = spacing;
                               if (f.body != nullptr && *f.body) (*f.body)(content);
                             });
                       });
                       if (f.has_footer) {
                         modal::footer(ctx, d, f.width, separator, t.dark ? color::mix(t.bg, t.bg_raised, 0.48f) : t.bg_raised,
                                       f.footer_height, f.footer_key, *f.footer);
                       }
                     })
                 .response.rect;
  });
  under.fill(slot, {modal::shadow(dialog, 12, t.dark, f.enter.motion)});
  // Drawn after the content, so the border lies over the header and footer bands that reach the
  // dialog's edge.
  modal::paint_surface(under, dialog, 12, t, f.enter.surface);
  return dialog;
}

}  // namespace wenlo_kit
