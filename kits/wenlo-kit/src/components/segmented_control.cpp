/*
 * Shows a row of segments of which one is selected, and moves the selection by click or arrow key.
 * show measures the labels, scales the segments to the control's width and handles keys, then goes
 * through the segments to take clicks, update the caller's selected index and paint each with
 * paint_selection. The returned response joins those of all the segments and is marked changed
 * when the selection moves. Key handling and both kinds of segment build their ids from the same
 * "seg" child and index, which must stay in step for the focused segment to be found.
 */
#include "wenlo_kit/components/segmented_control.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/look/look.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::segmented_control {
namespace {

// Default is Medium on a comfortable theme and Small on a compact one.
ControlSize effective(ControlSize size, bool comfortable) {
  if (size != ControlSize::Default) return size;
  return comfortable ? ControlSize::Medium : ControlSize::Small;
}

}  // namespace

// Divides the width in proportion to the natural widths, less 4 for the inset of 2 at each end.
// Natural widths of 40 and 60 in a control of 204 become 80 and 120. A sum of zero gives zero
// widths instead of a division by zero.
std::vector<float> share_widths(std::span<const float> natural, float control_width) {
  const float sum = std::accumulate(natural.begin(), natural.end(), 0.0f);
  std::vector<float> out;
  out.reserve(natural.size());
  for (float n : natural) out.push_back(sum > 0.0f ? n / sum * (control_width - 4.0f) : 0.0f);
  return out;
}

// Interacts through a disabled child Ui but with the id the segment has when enabled, so its
// identity survives a change of state.
Response disabled_segment(Ui& ui, const Rect& rect, WidgetId segments, std::size_t index) {
  UiBuilder b;
  b.disabled = true;
  Ui scope(ui, b);
  return scope.interact(rect, segments.child("seg", index), Sense::click());
}

// Paints the fading pill, then icon and text, then the focus ring. The returned reference is the
// response argument itself and lives no longer than the caller's object.
const Response& paint_selection(Ui& ui, const Rect& control, const Rect& segment, const Theme& t, float text_size,
                                std::uint8_t radius, std::string_view label, IconCode icon, bool is_selected,
                                bool enabled, bool show_focus, const Response& response) {
  // Each segment animates its own value, so after a change the old pill fades out while the new
  // one fades in.
  const float sel = animation::transition(0.16f, Easing::EaseOutCubic, ui.ctx(), response.id.child("selection"),
                                          is_selected ? 1.0f : 0.0f, t.reduced_motion, true)
                        .value;
  Painter content = ui.painter().with_clip_rect(segment);
  // Only a segment disabled by itself is dimmed here; in a disabled Ui this adds nothing.
  if (!enabled && ui.is_enabled()) content.multiply_opacity(0.45f);
  const CornerRadius round = CornerRadius::same(radius);
  if (sel > 0.0f) {
    // Clipped to the whole control, since the shadow reaches past the segment; icon and text are
    // clipped to the segment.
    Painter pill = ui.painter().with_clip_rect(control);
    pill.multiply_opacity(sel);
    pill.shadow(segment, round,
                Shadow{{0.0f, 1.0f}, t.dark ? 4.0f : 3.0f, 0.0f,
                       Color32::from_rgba_premultiplied(0, 0, 0, t.dark ? 64 : 13)});
    if (t.dark) {
      paint::gradient_rounded_rect(pill, segment, round, vec2_splat(color::mix(t.surface, t.surface_alt, 0.65f)));
    } else {
      pill.rect_filled(segment, round, t.surface);
    }
    const std::uint8_t a = t.dark ? 18 : 80;
    paint::top_highlight(pill, segment, round, Color32::from_rgba_premultiplied(a, a, a, a));
  }

  const float icon_size = segment.height() > 21.0f ? 15.0f : 13.5f;
  // Icon and gap together, or 0 without an icon. Both are centred with the text as one block: in a
  // segment 100 wide with text of 40 and an icon of 15, the block is 61 wide and starts at 19.5.
  const float e = icon == kNoIcon ? 0.0f : icon_size + 6.0f;
  // A disabled segment takes the full text colour, because the opacity above already dims it in an
  // enabled Ui.
  const Color32 color = is_selected ? t.text : enabled ? t.text_muted : t.text;
  auto text = elide_text_to_width(content, label, FontId::proportional(text_size),
                                  std::max(segment.width() - e - 8.0f, 0.0f))
                  .layout;
  const float cy = segment.center().y;
  const float start = segment.center().x - (text->width() + e) * 0.5f;
  if (icon != kNoIcon) {
    paint_icon(icon, content, Rect::from_min_size({start, cy - icon_size * 0.5f}, {icon_size, icon_size}), color);
  }
  const float text_y = cy - text->height() * 0.5f;
  paint_text_layout_tinted(content, start + e, text_y, std::move(text), color);
  if (show_focus && response.has_focus()) {
    ui.painter().rect_stroke(segment.shrink(0.75f), CornerRadius::same(5), Stroke{1.5f, t.accent}, StrokeKind::Inside);
  }
  return response;
}

Response show(const SegmentedControl& c, Ui& ui, std::size_t& selected, std::span<const SegmentOption> segments) {
  const Theme t = theme::of_ui(ui);
  Context& ctx = ui.ctx();
  const WidgetId id = ui.make_id(c.id_source);
  const WidgetId segs = id.child("segments");
  const ControlSize size = effective(c.size, t.comfortable);
  const float height = control_height(size, t.comfortable);
  const float text_size = size == ControlSize::Small ? 12.0f : 12.5f;
  const std::uint8_t radius = size == ControlSize::Large ? 6 : 5;

  std::vector<float> natural;
  natural.reserve(segments.size());
  for (const SegmentOption& s : segments) {
    const auto label = layout_text_galley(ctx, s.label, FontId::proportional(text_size), t.text);
    // The label plus fixed padding, wider when there is an icon.
    natural.push_back(label->width() + (s.icon == kNoIcon ? 22.0f : 38.0f));
  }
  // The added 4 is what share_widths takes off again, so at this width each segment gets exactly
  // its natural width.
  const float natural_total = std::accumulate(natural.begin(), natural.end(), 0.0f) + 4.0f;
  const float available = ui.available_width();
  float width = c.fixed_width.value_or(natural_total);
  // NaN asks for all the available width, and other widths are capped to it. The floor of 4 below
  // keeps the shares from going negative.
  width = std::isnan(width) ? available : std::min(width, available);
  width = std::max(width, 4.0f);
  const Rect rect = ui.allocate_space({width, height});
  const Rect control = Rect::from_min_size(rect.min, {width, height});
  Response strip = ui.interact(control, id, Sense::hover());

  // Keys move the focused segment and the selection together, over enabled segments only.
  bool keyboard_changed = false;
  if (ui.is_enabled()) {
    // Arrow keys work on positions in this list, not on segment indexes. With segments 0, 2 and 3
    // enabled, focus on 2 is position 1, and a move to position 2 selects segment 3.
    std::vector<std::size_t> enabled;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (segments[i].enabled) enabled.push_back(i);
    }
    if (const auto focused = ui_state::focused_id(ctx)) {
      for (std::size_t i = 0; i < segments.size(); ++i) {
        if (*focused != segs.child("seg", i)) continue;
        const auto k = std::find(enabled.begin(), enabled.end(), i);
        if (k != enabled.end()) {
          const auto to = segmented::arrow_navigation(ctx, static_cast<std::size_t>(k - enabled.begin()), enabled.size());
          if (to) {
            const std::size_t old = selected;
            selected = enabled[*to];
            // Done before the loop over the segments, so they are painted with the new selection
            // in this same frame.
            ui_state::focus_segment(ctx, segs, selected);
            keyboard_changed = selected != old;
          }
        }
        // At most one segment can hold the focused id, so the search ends here.
        break;
      }
    }
  }

  if (ui.is_rect_visible(control)) {
    // The radius is one more than the segments', which lie 2 further in.
    ui.painter().rect_filled(control, CornerRadius::same(static_cast<std::uint8_t>(radius + 1)),
                             t.dark ? color::mix(t.bg, t.bg_raised, 0.48f) : t.bg_raised);
  }
  const std::vector<float> widths = share_widths(natural, width);
  float x = control.left() + 2.0f;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const SegmentOption& s = segments[i];
    const Rect seg{{x, control.top() + 2.0f}, {x + widths[i], control.bottom() - 2.0f}};
    x += widths[i];
    Response r = s.enabled ? ui.interact(seg, segs.child("seg", i), Sense::click()) : disabled_segment(ui, seg, segs, i);
    bool show_focus = true;
    if (r.clicked()) {
      // With focus_on_click off, a primary click gives up the focus. Other clicks take or keep it,
      // so that a segment activated by key does not lose it.
      if (!c.focus_on_click && r.clicked_with(PointerButton::Primary)) {
        ui_state::surrender_focus(ctx, r.id);
        // The local response is updated along with the stored focus, for the code further down in
        // this pass.
        r.has_focus_flag = false;
      } else if (!r.has_focus()) {
        ui_state::request_focus(ctx, r.id);
        r.has_focus_flag = true;
      }
      // A click on the segment already selected reports no change.
      if (selected != i) {
        selected = i;
        r.mark_changed();
      }
      consume_activation_on_click(ui, r);
    }
    // A press focuses at once; without focus on click that focus goes with the release.
    if (!c.focus_on_click && r.is_pointer_button_down_on()) show_focus = false;
    if (r.has_focus()) ui_state::lock_focus_horizontal_arrows(ctx, r.id);
    const bool on = selected == i;
    const bool seg_enabled = ui.is_enabled() && s.enabled;
    r.widget_info([&] { return WidgetInfo::selected_labeled(WidgetRole::RadioButton, seg_enabled, on, s.label); });
    if (ui.is_rect_visible(seg)) {
      paint_selection(ui, control, seg, t, text_size, radius, s.label, s.icon, on, s.enabled, show_focus, r);
    }
    strip = strip.union_with(r);
  }
  // The key move happened before the segment responses existed, so none of them carries it and it
  // is marked on the whole strip.
  if (keyboard_changed) strip.mark_changed();
  return strip;
}

}  // namespace wenlo_kit::segmented_control
