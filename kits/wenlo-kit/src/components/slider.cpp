/*
 * Runs a slider for one frame: it takes the space, turns pointer and keyboard input into a
 * candidate value, stores that if it differs, and then paints. The pointer is read first and its
 * candidate is handed to keyboard_step, which may replace it or pass it on. An empty candidate
 * means that the value stays. Without a valid range the slider takes no input and gives up its
 * focus.
 */
#include "wenlo_kit/components/slider.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/popover_slider.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::slider {
namespace {

float round_32nd(float v) { return std::round(v * 32.0f) / 32.0f; }

// Start of an item of the given size between lo and hi: 40 centred in 0 to 100 starts at 30.
float align_in(Align a, float lo, float hi, float size) {
  switch (a) {
    case Align::Min: return lo;
    case Align::Center: return (lo + hi - size) * 0.5f;
    case Align::Max: return hi - size;
  }
  return lo;
}

std::optional<float> absolute(Ui& ui, const Range& range, float x0, float len) {
  const auto p = ui.ctx().input().interact_pos();
  if (!p) return std::nullopt;
  // Clamping the fraction lets a pointer beyond the track select the nearest end.
  return range.value_at_fraction(std::clamp((p->x - x0) / len, 0.0f, 1.0f));
}

}  // namespace

std::optional<float> value_from_pointer(const Slider& s, Ui& ui, const Response& r, const Range& range, float x0,
                                        float len, std::optional<float> previous) {
  const FrameInput& in = ui.ctx().input();
  // The double click is tested first because it also counts as a click and would otherwise jump to
  // the pointer. It resets to the default, or does nothing if there is none.
  if (r.clicked() && r.double_clicked()) {
    return s.default_value ? range.clamp_checked(*s.default_value) : std::nullopt;
  }
  if (r.dragged() && in.button_down(PointerButton::Primary)) {
    // Shift moves the value relative to where it is instead of jumping to the pointer: 20 pixels
    // on a track of 200 pass on 0.1 * 0.15 = 0.015.
    if (in.modifiers().shift) {
      // Fine: the whole track moves the value by 15 % of the span.
      return range.step_drag(s.value, static_cast<double>(r.drag_delta().x / len) * 0.15);
    }
    return absolute(ui, range, x0, len);
  }
  if (r.clicked_with(PointerButton::Primary)) return absolute(ui, range, x0, len);
  return previous;
}

std::optional<float> keyboard_step(const Slider& s, Ui& ui, const Response& r, const Range& range,
                                   std::optional<float> previous) {
  Context& ctx = ui.ctx();
  // Keeps the arrow keys for the slider, so that they change the value rather than move the focus.
  ui_state::lock_focus_arrows(ctx, r.id);
  const auto delta = ui_input::arrow_key_step(ctx);
  if (!delta) return previous;
  ui_state::cancel_focus_move(ctx);
  // Steps of 5 or more in either direction go straight to that end of the range; smaller ones move
  // on from the pointer's candidate, if there is one.
  if (*delta <= -5.0f) return range.min_f32();
  if (*delta >= 5.0f) return range.max_f32();
  const auto stepped = range.step_drag(previous.value_or(s.value), *delta);
  return stepped ? stepped : previous;
}

Response show(const Slider& s, Ui& ui) {
  const Theme t = theme::of_ui(ui);
  Context& ctx = ui.ctx();
  const WidgetId id = ui.make_id(s.id_source);
  const std::optional<Range> range = Range::new_checked(s.min, s.max);

  const float available = ui.available_width();
  float w = s.width.value_or(available);
  w = std::isnan(w) ? available : std::min(w, available);
  w = std::max(w, kMinWidth);
  const Rect space = ui.allocate_space({w, kHeight});
  const bool vertical = !ui.layout().is_horizontal();
  const Align align = ui.layout().cross_align;
  const float x = vertical ? align_in(align, space.left(), space.right(), w) : space.left();
  const float y = vertical ? space.top() : align_in(align, space.top(), space.bottom(), kHeight);
  // Edges are rounded to 1/32 pixel for painting and for the track, while interaction uses the
  // unrounded space.
  const Rect rect{{round_32nd(x), round_32nd(y)}, {round_32nd(x + w), round_32nd(y + kHeight)}};
  Response r = ui.interact(space, id, range ? Sense::click_and_drag() : Sense::hover());

  const float x0 = rect.left() + 6.0f;
  // The track is inset by 6 on both sides, so a width of 200 gives 188. The minimum of 20 also
  // keeps absolute from dividing by zero.
  const float len = std::max(x0 + 20.0f, rect.right() - 6.0f) - x0;
  std::optional<float> candidate;
  if (range && ui.is_enabled()) {
    if (r.clicked_with(PointerButton::Primary) || (r.drag_started() && ctx.input().button_down(PointerButton::Primary))) {
      ui_state::request_focus(ctx, id);
      // Set by hand so that the keyboard step and the painting below already see the focus in this
      // frame.
      r.has_focus_flag = true;
    }
    candidate = value_from_pointer(s, ui, r, *range, x0, len, std::nullopt);
    if (r.has_focus()) candidate = keyboard_step(s, ui, r, *range, candidate);
  }
  if (set_if_changed_f32(s.value, candidate)) r.mark_changed();
  if (!range) ui_state::surrender_focus(ctx, id);

  // A value that is not finite is shown as the range's clamp of it, or as 0 without a range;
  // s.value itself is not touched here.
  const double shown = std::isfinite(s.value) ? static_cast<double>(s.value) : range ? range->clamp(s.value) : 0.0;
  const bool enabled = ui.is_enabled() && range.has_value();
  r.widget_info([&] { return WidgetInfo::slider(enabled, shown, s.label); });

  if (ui.is_rect_visible(rect)) {
    toolbar::PopoverSlider picture{rect,     w,       x0,         len,        range,
                                   s.label,  shown,   s.value,    s.decimals, s.suffix,
                                   s.bipolar, s.formatter ? &*s.formatter : nullptr, s.default_value};
    toolbar::paint_popover_slider(ui, t, picture, r);
  }
  return r;
}

}  // namespace wenlo_kit::slider
