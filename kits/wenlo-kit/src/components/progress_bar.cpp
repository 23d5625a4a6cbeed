/*
 * Draws a progress line, with an optional heading row of label and value text above it. show reads
 * the theme, eases the progress into a fill and packs both into a ProgressBarBody, from which
 * progress_bar_body draws. The percentage and the accessibility value follow the raw progress
 * while the bar's length follows the eased fill, so the number can run ahead of the bar. An
 * indeterminate bar shows a moving block instead and reports no percentage.
 */
#include "wenlo_kit/components/progress_bar.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/number_text.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

namespace {

Color32 white_at(std::uint8_t a) { return Color32{a, a, a, a}; }

std::optional<std::string> value_text_of(const Ui& ui, const ProgressBarBody& b) {
  // Text given by the caller wins, even on an indeterminate bar or with show_value off.
  if (b.value_text) return std::string(*b.value_text);
  if (!b.show_value || b.indeterminate) return std::nullopt;
  const double pct = std::round(static_cast<double>(b.progress) * 100.0);
  // The percentage is not capped at 100: progress 1.25 reads 125, while -0.2 and NaN read 0. The
  // clamp must come before the cast, because converting a double outside the target's range to an
  // integer is undefined.
  const auto v = static_cast<std::uint32_t>(std::clamp(std::isfinite(pct) ? pct : 0.0, 0.0, 4294967295.0));
  return format_percent(i18n::window::current_language(ui.ctx()), v);
}

void heading_row(Ui& ui, const ProgressBarBody& b, const std::optional<std::string>& value) {
  const auto [row, response] = ui.allocate_exact_size({std::max(ui.available_width(), 32.0f), 16.0f}, Sense::hover());
  (void)response;
  // The space is already allocated at this point, so the layout stays the same when the row is out
  // of view.
  if (!ui.is_rect_visible(row)) return;
  Painter p = ui.painter();
  float reserved = 0.0f;
  if (value) {
    auto layout = p.layout(*value, FontId::proportional(11.5f), b.value_color);
    // The value keeps its full width and the label gets the rest: a row of 200 with a value of 30
    // leaves 162.
    reserved = layout->width() + 8.0f;
    p.text_layout({row.right() - layout->width(), row.center().y - layout->height() * 0.5f}, layout);
  }
  if (b.label) {
    auto layout = p.layout(std::string(*b.label), FontId::proportional(12.0f), b.label_color,
                           std::max(row.width() - reserved, 16.0f));
    p.text_layout({row.left(), row.center().y - layout->height() * 0.5f}, layout);
  }
}

}  // namespace

Response progress_bar_body(Ui& ui, const ProgressBarBody& b) {
  // This is written into the style of the Ui passed in; show passes the child from with_layout.
  ui.style_mut().spacing.item_spacing.y = 5.0f;
  const auto value = value_text_of(ui, b);
  if (value || b.label) heading_row(ui, b, value);

  auto [bar, response] = ui.allocate_exact_size({std::max(ui.available_width(), 32.0f), b.height}, Sense::hover());
  response.widget_info([&] {
    // A progress line is information, never a control: always enabled, its value the percentage shown.
    WidgetInfo info = WidgetInfo::labeled(WidgetRole::ProgressIndicator, true, b.label.value_or(""));
    if (!b.indeterminate) {
      const double fraction = std::isfinite(b.progress) ? std::clamp(static_cast<double>(b.progress), 0.0, 1.0) : 0.0;
      // Whole percent from 0 to 100, so 0.426 gives 43. Unlike the heading's percentage, it stops
      // at 100.
      info.value = std::round(fraction * 100.0);
    }
    return info;
  });
  if (!ui.is_rect_visible(bar)) return response;

  Painter p = ui.painter();
  const CornerRadius r = CornerRadius::from_float(b.height * 0.5f);
  p.rect_filled(bar, r, color::mix(b.track_a, b.track_b, b.dark ? 0.42f : 0.48f));

  const float w = bar.width();
  float start = 0.0f;
  float end = 0.0f;
  if (b.indeterminate) {
    const bool still = !ui.is_enabled() || b.reduced_motion;
    const float phase = animation::cycle(1.2f, ui.ctx(), b.id.child("busy"), b.reduced_motion, !still);
    // The block is 0.3 of the track long. Phase 0 puts it at -0.3 to 0, just off the left end, and
    // phase 1 starts it at 1.0, just off the right; the min and max below cut it at the track's
    // ends. When still, it rests at 0.35 to 0.65.
    const float at = still ? 0.35f : phase * 1.3f - 0.3f;
    start = std::max(at, 0.0f);
    end = std::min(at + 0.3f, 1.0f);
  } else {
    end = std::isfinite(b.fill) ? std::clamp(b.fill, 0.0f, 1.0f) : 0.0f;
  }
  float f = std::max(end - start, 0.0f) * w;
  // This test comes before the minimum length below, so zero progress leaves the track empty.
  if (f <= 0.5f) return response;
  // A short fill is widened to the bar's height to leave room for its round ends: 1% of a 200 wide
  // bar is 2, drawn as 6 when the height is 6.
  if (!b.indeterminate) f = std::max(f, std::min(w, b.height));
  const float x0 = bar.left() + start * w;
  const Rect fill{{x0, bar.top()}, {x0 + f, bar.bottom()}};
  if (b.height >= 5.0f) {
    p.rect_filled(fill.expand(1.5f), CornerRadius::from_float(static_cast<float>(r.nw) + 1.5f),
                  b.tone.gamma_multiply(0.18f));
  }
  p.rect_filled(fill, r, b.tone);

  const float shown = b.fill;
  // The sheen is left out near both ends of the progress and on fills of 14 or less.
  if (!b.indeterminate && ui.is_enabled() && !b.reduced_motion && shown >= 0.01f && shown < 0.995f && f > 14.0f) {
    const float phase = animation::cycle(1.35f, ui.ctx(), b.id.child("sheen"), b.reduced_motion, true);
    const float m = std::clamp(0.34f * f, 16.0f, 72.0f);
    // The band travels from just left of the fill to its right end. For a fill of 100, m is 34 and
    // x goes from x0 - 34 at phase 0 to x0 + 100 at phase 1.
    const float x = (f + m) * phase + x0 - m;
    // A clip is a rectangle and the fill has round ends: the sheen stays between the ends, and
    // the tip lights the end's own disc, so nothing shows past the fill's outline.
    const float cap = b.height * 0.5f;
    Painter straight = p.with_clip_rect(Rect{{x0 + cap, bar.top()}, {fill.right() - cap, bar.bottom()}});
    straight.rect_filled(Rect{{x, bar.top()}, {x + m, bar.bottom()}}, r, white_at(b.dark ? 64 : 96));
    Painter tip = p.with_clip_rect(Rect{{fill.right() - std::min(4.0f, cap), bar.top()}, fill.max});
    tip.circle_filled({fill.right() - cap, fill.center().y}, cap, white_at(90));
  }
  return response;
}

namespace progress_bar {

Response show(const ProgressBar& bar, Ui& ui) {
  const Theme t = theme::of_ui(ui);
  const WidgetId id = ui.make_id(bar.id_source);
  // Only a determinate bar runs the transition; the body ignores fill when indeterminate.
  const float fill = bar.indeterminate ? 0.0f
                                       : animation::transition(0.14f, Easing::Linear, ui.ctx(), id.child("fill"),
                                                               bar.progress, t.reduced_motion, false)
                                             .value;
  ProgressBarBody body;
  body.progress = bar.progress;
  body.fill = fill;
  body.indeterminate = bar.indeterminate;
  body.show_value = bar.show_value;
  body.label = bar.label;
  body.value_text = bar.value_text;
  body.height = bar.bar_height;
  body.tone = intent_color(t, bar.intent);
  body.track_a = t.bg_raised;
  body.track_b = t.border;
  body.label_color = t.text;
  body.value_color = t.text_muted;
  body.dark = t.dark;
  body.reduced_motion = t.reduced_motion;
  body.id = id;
  return ui.with_layout(Layout::top_down(Align::Min), [&](Ui& child) { progress_bar_body(child, body); }).response;
}

}  // namespace progress_bar
}  // namespace wenlo_kit
