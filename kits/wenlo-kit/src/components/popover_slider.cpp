/*
 * Paints one slider row, with label and value text on an upper line and track, ticks, fill and
 * knob on a lower one. It only reads the slider and its response and changes neither. The value
 * text is laid out first because its width limits the label. Along the track, later shapes cover
 * earlier ones, so the knob lies on top of the fill.
 */
#include "wenlo_kit/components/popover_slider.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"

namespace wenlo_kit::toolbar {
namespace {

// A usable formatter replaces the whole text, so sign and suffix are then its own business.
// Otherwise a bipolar 3.5 with one decimal and suffix "%" becomes "+3.5%".
std::string value_text(const PopoverSlider& s) {
  if (s.formatter != nullptr && *s.formatter) return (*s.formatter)(s.value, s.decimals);
  std::array<char, 512> buf{};
  std::snprintf(buf.data(), buf.size(), "%.*f", static_cast<int>(std::min(s.decimals, 300u)), s.value);
  // A value of 0.0004 gets no plus sign, so it does not show as +0.000 at three decimals.
  std::string text = s.bipolar && s.value > 0.0005 ? "+" : "";
  text += buf.data();
  if (s.suffix) text += *s.suffix;
  return text;
}

}  // namespace

void paint_popover_slider(Ui& ui, const Theme& t, const PopoverSlider& s, const Response& r) {
  Painter p = ui.painter();
  const Rect& rect = s.rect;
  const float yt = rect.bottom() - 10.0f;
  const float yh = rect.top() + 8.0f;
  const float left = s.track_x;
  const float right = s.track_x + s.track_len;

  auto value = p.layout(value_text(s), FontId::monospace(11.0f), r.dragged() ? t.accent_strong : t.text);
  const float value_w = value->width();
  const Vec2 value_at{rect.right() - value_w, yh - value->height() * 0.5f};
  p.text_layout(value_at, std::move(value));
  // The label gets what the value and a gap of 10 leave, but at least 16: width 200 with a value
  // of 40 leaves 150.
  auto label = elide_text_to_width(p, s.label, FontId::proportional(12.0f), std::max(s.width - value_w - 10.0f, 16.0f));
  const float label_y = yh - label.layout->height() * 0.5f;
  paint_text_layout_tinted(p, rect.left(), label_y, std::move(label.layout), t.text_muted);

  p.rect_filled(Rect{{left, yt - 2.2f}, {right, yt + 2.2f}}, CornerRadius::same(2),
                color::mix(t.bg, t.border, t.dark ? 0.42f : 0.58f));
  const Color32 tick = t.text_muted.gamma_multiply(0.32f);
  for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    const float x = left + f * s.track_len;
    p.line_segment({x, yt - 4.2f}, {x, yt - 2.6f}, Stroke{1.0f, tick});
  }
  if (s.default_value) {
    const float f = s.range ? s.range->fraction_of(*s.default_value) : 0.5f;
    const float x = left + f * s.track_len;
    p.line_segment({x, yt - 6.0f}, {x, yt + 6.0f}, Stroke{1.2f, t.text_muted.gamma_multiply(0.6f)});
  }

  // Without a range the knob sits in the middle of the track.
  const float xv = left + (s.range ? s.range->fraction_of(static_cast<float>(s.value)) : 0.5f) * s.track_len;
  std::optional<std::pair<float, float>> fill;
  // A bipolar fill runs from zero to the value in either direction, hence the min and max. With a
  // range of -10 to 30 on a track of 200, zero lies at 50 and a value of 10 at 100, so the bar
  // covers 50 to 100.
  if (s.bipolar) {
    const float xz = left + (s.range ? s.range->zero_fraction() : 0.5f) * s.track_len;
    if (std::abs(xv - xz) > 0.75f) fill = std::pair{std::min(xv, xz), std::max(xv, xz)};
  } else if (xv > left + 1.0f) {
    fill = std::pair{left, xv};
  }
  if (fill) {
    const Rect bar{{fill->first, yt - 2.2f}, {fill->second, yt + 2.2f}};
    p.rect_filled(bar.expand2({0.0f, 1.5f}), CornerRadius::same(3), color::with_alpha(t.accent, t.dark ? 36 : 22));
    p.rect_filled(bar, CornerRadius::same(2), t.accent);
  }

  const Color32 knob_fill = t.dark ? color::mix(t.surface, t.surface_alt, 0.6f) : t.surface;
  const Rect knob = Rect::from_center_size({xv, yt}, {12.0f, 17.0f});
  const CornerRadius knob_round = CornerRadius::same(4);
  paint::shadow_if_visible(p, knob, knob_round, theme::elevation_shadow(t.dark, 0));
  p.rect_filled(knob, knob_round, knob_fill);
  paint::top_highlight(p, knob, knob_round, Color32::from_rgba_unmultiplied(255, 255, 255, t.dark ? 22 : 110));
  // Dragging keeps the accent edge even when the pointer has left the row.
  const bool lit = r.hovered() || r.dragged();
  p.rect_stroke(knob, knob_round, Stroke{1.0f, lit ? t.accent : color::mix(knob_fill, t.border, 0.65f)},
                StrokeKind::Inside);
  p.line_segment({xv, yt - 5.0f}, {xv, yt + 5.0f}, Stroke{1.5f, r.dragged() ? t.accent : t.text});

  if (r.has_focus()) {
    p.rect_stroke(rect.expand(1.5f), CornerRadius::same(6), Stroke{1.5f, t.accent}, StrokeKind::Inside);
  }
}

}  // namespace wenlo_kit::toolbar
