/*
 * Builds a one-line search box with a leading icon, a text editor and, at the right, a clear
 * button or a hint chip. search_field_ui deals with Escape and input method composition first,
 * then reserves a paint slot, runs the editor, and finally fills the slot with the frame. The
 * frame thus lies under the text yet shows the focus and text left by the editor and the buttons.
 * Escape and the clear button both empty the caller's string through clear_text and report it in
 * out.cleared. Focus, the composing flag and the focus animation are kept between frames under ids
 * derived from the field's id.
 */
#include "wenlo_kit/components/search_field.hpp"

#include <algorithm>
#include <cmath>

#include "line_edit.hpp"
#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

constexpr IconCode kSearchIcon = 1;
constexpr IconCode kCloseIcon = 76;

// What paint_frame needs to know, collected after the editor and the buttons have run. t is the
// focus animation from 0 to 1, while focused is the state at this moment.
struct FrameLook {
  Rect rect;
  std::uint8_t radius;
  bool focused;
  float t;
  bool enabled;
  bool show_icon;
  bool has_text;
  float width;
  std::optional<std::string_view> hint;
};

// The shapes are stacked in the order they are pushed: halo, fill, bottom line, outline. They go
// into the slot reserved before the editor ran, whereas icon and hint are painted directly with
// the Ui's painter.
void paint_frame(Ui& ui, const Theme& th, Painter& painter, const PainterSlot& slot, const FrameLook& f) {
  const Color32 fill = f.enabled ? (th.dark ? color::mix(th.bg, th.bg_raised, 0.34f) : th.surface) : th.bg_raised;
  const Color32 stroke = color::mix(color::mix(fill, th.border, th.dark ? 0.45f : 0.55f), th.accent, f.t);
  const CornerRadius r = CornerRadius::same(f.radius);
  std::vector<Shape> shapes;
  if (f.enabled && f.t > 0.02f) {
    const auto a = static_cast<std::uint8_t>(std::clamp(std::lround(38.0f * f.t), 0L, 255L));
    const Color32 halo = color::with_alpha(stroke, a);
    shapes.push_back(RectShape{f.rect.expand(1.5f), CornerRadius::same(static_cast<std::uint8_t>(f.radius + 2)), {},
                               Stroke{3.0f, halo}, StrokeKind::Outside});
  }
  shapes.push_back(RectShape{f.rect, r, fill, Stroke::none()});
  if (th.dark && f.enabled) {
    shapes.push_back(LineShape{{f.rect.left() + f.radius, f.rect.bottom() - 0.5f},
                               {f.rect.right() - f.radius, f.rect.bottom() - 0.5f},
                               Stroke{1.0f, Color32{12, 12, 12, 12}}});
  }
  // Focus thickens the outline from 1 to 1.5 as t grows.
  shapes.push_back(RectShape{f.rect, r, {}, Stroke{1.0f + 0.5f * f.t, stroke}, StrokeKind::Inside});
  painter.fill(slot, std::move(shapes));
  Painter p = ui.painter();
  if (f.show_icon) {
    const Color32 ink =
        f.enabled ? color::mix(th.text_muted, th.accent_strong, f.t) : th.text_muted.gamma_multiply(0.45f);
    paint_icon(kSearchIcon, p, Rect::from_center_size({f.rect.left() + 15.0f, f.rect.center().y}, {14.5f, 14.5f}), ink);
  }
  if (f.hint && f.width >= 96.0f && !f.has_text && !f.focused) {
    Painter clipped = p.with_clip_rect(f.rect);
    search_field::paint_hint(clipped, th, f.rect.right() - 6.0f, f.rect.center().y, *f.hint);
  }
}

}  // namespace

namespace search_field {

// Picks a width from the wish, the minimum and the space available. A wish that is not finite
// means all the available space, or at least 240 when that is unbounded too.
float field_width(const Ui& ui, float desired, float minimum) {
  const float avail = ui.available_width();
  float limit = 0.0f;
  if (std::isfinite(avail)) {
    limit = std::max(avail, 24.0f);
    if (!std::isfinite(desired)) desired = limit;
  } else if (std::isfinite(desired)) {
    limit = std::max(minimum, desired);
  } else {
    limit = std::max(minimum, 240.0f);
    desired = limit;
  }
  // The limit beats the minimum: with 50 available, a wish of 280 and a minimum of 72 give 50.
  // With 200 available the same wish gives 200.
  return std::min(limit, std::max(desired, std::min(limit, minimum)));
}

void clear_text(Ui& ui, WidgetId input, std::string& text) { line_edit::clear(ui, input, text); }

// Places the chip by its right edge and vertical centre, and returns its width, which is at least
// 22.
float paint_hint(Painter& painter, const Theme& t, float right_x, float center_y, std::string_view text) {
  auto layout = painter.layout(std::string(text), FontId::monospace(10.5f), color::mix(t.text, t.text_muted, 0.28f));
  const float w = std::max(layout->width() + 12.0f, 22.0f);
  const Rect chip{{right_x - w, center_y - 9.5f}, {right_x, center_y + 9.5f}};
  paint_hint_cap(painter, t, chip);
  if (!layout->rows.empty()) {
    // The same 1.5 is cut from the bottom in paint_hint_cap; both must agree for the text to sit
    // in the middle of the key's face.
    const Rect face{chip.min, {chip.max.x, chip.max.y - 1.5f}};
    painter.text_layout(face.center() - layout->size * 0.5f, layout);
  }
  return w;
}

// The shadow colour fills the whole rectangle and the face covers all but the bottom 1.5, which
// leaves a rim like the front of a key.
void paint_hint_cap(Painter& painter, const Theme& t, const Rect& rect) {
  const CornerRadius r = CornerRadius::same(5);
  const Color32 shadow = t.dark ? Color32::from_rgba_unmultiplied(0, 0, 0, 125) : color::mix(t.border, t.text_muted, 0.32f);
  const Color32 face = t.dark ? color::mix(t.surface, t.surface_alt, 0.42f) : t.surface;
  const Color32 edge = t.dark ? color::mix(t.border, Color32::white(), 0.14f) : color::mix(t.border, t.text_muted, 0.28f);
  const std::uint8_t h = t.dark ? 26 : 200;
  const Rect upper{rect.min, {rect.max.x, rect.max.y - 1.5f}};
  painter.rect_filled(rect, r, shadow);
  painter.rect_filled(upper, r, face);
  painter.rect_stroke(upper, r, Stroke{1.0f, edge}, StrokeKind::Inside);
  painter.line_segment({rect.left() + 4.0f, rect.top() + 1.0f}, {rect.right() - 4.0f, rect.top() + 1.0f},
                       Stroke{1.0f, Color32{h, h, h, h}});
}

}  // namespace search_field

SearchFieldOutput search_field_ui(const SearchField& f, Ui& ui) {
  Context& ctx = ui.ctx();
  const Theme t = theme::of_ui(ui);
  const float width = search_field::field_width(ui, f.width.value_or(280.0f), 72.0f);
  // Copied before Escape or the editor can change the text, because the accessibility info at the
  // end reports both old and new.
  const std::string before = f.text;
  const WidgetId id = f.id.value_or(ui.make_id(f.id_source));
  const WidgetId input = id.child("input");
  const bool enabled = ui.is_enabled();
  SearchFieldOutput out;

  // Focus and composition, before the editor runs.
  const bool focused = !ui_input::press_or_tab(ctx) && ui_state::has_or_had_focus(ctx, input);
  const WidgetId composition_key = input.child("ime-composition");
  bool composing = false;
  bool active = false;
  if (focused) {
    composing = ui_state::get_bool(ctx, composition_key);
    bool seen = false;
    ui_input::scan_ime_events(ctx, composing, seen);
    // Reads the flag as the last frame stored it, so this must come before set_bool below. A
    // composition that ends in this frame still counts as active, and its Escape does not clear
    // the text.
    active = ui_state::get_bool(ctx, composition_key) || seen;
  }
  ui_state::set_bool(ctx, composition_key, composing);

  if (focused && enabled) {
    if (active) {
      // The input method owns Escape while it composes.
      if (ui_input::escape_pressed(ctx)) ui_state::request_focus(ctx, input);
    } else if (ui_input::consume_escape(ctx)) {
      // The first Escape empties the field and keeps the focus; a further one on an empty field
      // gives the focus up.
      if (!f.text.empty()) {
        search_field::clear_text(ui, input, f.text);
        out.cleared = true;
        ui_state::request_focus(ctx, input);
      } else {
        ui_state::surrender_focus(ctx, input);
      }
    }
  }

  auto [rect, slot_response] = ui.allocate_exact_size({width, control_height(f.size, t.comfortable)}, Sense::hover());
  (void)slot_response;
  // Decided after Escape but before the editor runs, so the button appears one frame after the
  // first character is typed.
  const bool show_clear = width >= 52.0f && !f.text.empty();
  float reserve = 8.0f;
  if (show_clear) {
    reserve = 28.0f;
  } else if (f.hint) {
    const float hint_w = ui.painter().layout(std::string(*f.hint), FontId::proportional(10.5f), t.text)->width();
    reserve = std::max(hint_w + 10.0f, 20.0f) + 12.0f;
  }
  // Below a width of 64 the text starts at 4 instead of 28, the same limit at which the icon is
  // dropped. A field 280 wide with a clear button has its text from 28 to 252.
  const float left = std::min(width >= 64.0f ? rect.left() + 28.0f : rect.left() + 4.0f, rect.right() - 24.0f);
  const float right = std::min(std::max(rect.right() - reserve, left + 24.0f), rect.right());
  const Rect text_rect{{left, rect.top()}, {right, rect.bottom()}};
  Painter under = ui.painter();
  // Holds a place in the paint order beneath the editor's text, for paint_frame to fill later.
  const PainterSlot slot = under.reserve();

  line_edit::Options o;
  o.font = FontId::proportional(control_text_size(f.size, t.comfortable));
  o.text_color = t.text;
  o.hint = f.placeholder;
  o.hint_color = t.text_muted;
  o.selection = color::with_alpha(t.accent, 96);
  o.interactive = enabled;
  out.response = line_edit::show(ui, input, text_rect, f.text, o);

  if (show_clear) {
    // The button covers 24 to 4 from the right edge, inside the 28 reserved above, so it does not
    // overlap the text area.
    const Rect button = Rect::from_center_size({rect.right() - 14.0f, rect.center().y}, {20.0f, 20.0f});
    const Response c = ui.interact(button, id.child("clear"), Sense::click());
    c.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, enabled, f.clear_label); });
    if (c.clicked() && enabled) {
      search_field::clear_text(ui, input, f.text);
      out.response.mark_changed();
      ui_state::request_focus(ctx, input);
      out.cleared = true;
      // The editor has already run with the old text in this frame, so another frame is requested.
      ctx.request_repaint();
    }
    if (ui.is_rect_visible(button)) {
      Painter p = ui.painter();
      if (c.hovered() || c.has_focus()) p.circle_filled(button.center(), 8.5f, t.surface_alt);
      if (c.has_focus()) p.circle_stroke(button.center(), 8.5f, Stroke{1.25f, t.accent});
      paint_icon(kCloseIcon, p, Rect::from_center_size(button.center(), {12.0f, 12.0f}), c.hovered() ? t.text : t.text_muted);
      show_hover_tooltip(ui, c, f.clear_label);
    }
  }
  // The strip left of the text, icon included, passes a click on to the editor as focus.
  const Rect lead{rect.min, {left, rect.bottom()}};
  const Response l = ui.interact(lead, id.child("lead"), Sense::from_bits(Sense::kClick));
  if (l.clicked() && enabled) ui_state::request_focus(ctx, input);

  if (ui.is_rect_visible(rect)) {
    // Asked again because the editor, the clear button or the lead strip may have moved the focus
    // since the start.
    const bool has_focus = ui_state::is_focused(ctx, input);
    const float ft = animation::transition(0.14f, Easing::EaseOutCubic, ctx, id.child("focus"), has_focus ? 1.0f : 0.0f,
                                           t.reduced_motion, false)
                         .value;
    const auto radius = static_cast<std::uint8_t>(f.size == ControlSize::Large ? 6 : 5);
    paint_frame(ui, t, under, slot,
                FrameLook{rect, radius, has_focus, ft, enabled, width >= 64.0f, !f.text.empty(), width, f.hint});
  }

  // Escape clears the text before out.response is assigned, so its change can only be marked here.
  if (out.cleared) out.response.mark_changed();
  if (enabled && ui_state::is_focused(ctx, input)) ui_state::lock_focus_arrows_escape(ctx, input);
  // Without a label the placeholder serves as the accessible name.
  const std::string_view name = f.label.value_or(f.placeholder);
  out.response.widget_info([&] {
    WidgetInfo info = WidgetInfo::text_edit(enabled, before, f.text, f.placeholder);
    info.label = std::string(name);
    return info;
  });
  return out;
}

}  // namespace wenlo_kit
