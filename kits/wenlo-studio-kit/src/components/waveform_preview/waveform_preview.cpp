/*
 * Lays out the waveform widget, turns a press or drag into a fraction of the plotted span, and
 * paints the frame, loop band, bars and playhead from back to front. The Span built in
 * waveform_preview_ui is the shared horizontal scale: pointer positions are converted with its
 * edges, and the painters place things with it, so what is pressed and what is drawn line up.
 * Nothing is stored between calls; the caller passes the playhead back in through the config.
 */
#include "wenlo_studio_kit/waveform_preview.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/gradient_mesh.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_studio_kit {
namespace {

using namespace wenlo_kit;

// The largest magnitude among levels [begin, end), at most 1; non-finite values are skipped.
float peak_of(const std::vector<float>& levels, std::size_t begin, std::size_t end) {
  float peak = 0.0f;
  for (std::size_t i = begin; i < end && i < levels.size(); ++i) {
    const float v = std::abs(levels[i]);
    if (std::isfinite(v)) peak = std::max(peak, std::min(v, 1.0f));
  }
  return peak;
}

// The plotted range inside the padding, with cy as the line the bars are mirrored about.
struct Span {
  float left, right, cy;
  float x_of(float fraction) const { return left + (right - left) * fraction; }
};

void paint_loop(Painter& p, const Rect& r, const Span& s, std::pair<float, float> loop, const Theme& t) {
  const float xs = s.x_of(loop.first), xe = s.x_of(loop.second);
  const Rect band{{xs, r.top() + 2.0f}, {xe, r.bottom() - 2.0f}};
  const GradientPair colors{color::with_alpha(t.accent, t.dark ? 18 : 14), Color32{}};
  MeshShape mesh = paint::gradient_mesh(band, {}, colors);
  // Tested before the mesh is moved away; without vertices the band gets a flat fill in the top
  // colour.
  if (mesh.vertices.empty()) {
    p.rect_filled(band, {}, colors.top);
  } else {
    p.add(std::move(mesh));
  }
  p.line_segment({xs, r.top() + 2.0f}, {xe, r.top() + 2.0f}, Stroke{1.5f, t.accent.linear_multiply(0.75f)});
  for (float x : {xs, xe}) {
    p.line_segment({x, r.top() + 2.0f}, {x, r.bottom() - 2.0f}, Stroke{1.0f, t.accent.linear_multiply(0.32f)});
    p.rect_filled(Rect{{x - 2.5f, r.top() + 2.0f}, {x + 2.5f, r.top() + 7.0f}}, CornerRadius::from_float(1.5f), t.accent);
  }
}

void paint_bars(Painter& p, const Rect& inner, const Span& s, const WaveformPreview& c, const Theme& t) {
  const std::size_t n = c.levels.size();
  if (n == 0 || s.right - s.left <= 4.0f) return;
  // One bar for about 2.5 points. The step then spreads the remainder, so 392 points hold 156 bars
  // about 2.51 apart and the row fills the span.
  const auto count = static_cast<std::size_t>(std::max(std::floor((s.right - s.left) / 2.5f), 1.0f));
  const float step = (s.right - s.left) / static_cast<float>(count);
  const float amplitude = std::max(inner.height() / 2.0f - 3.0f, 2.0f);
  const Color32 highlight = t.dark ? color::mix(t.accent_strong, t.accent, 0.32f) : t.accent_strong;
  // The window picks the part of the levels shown.
  const double w0 = std::clamp(c.window.first, 0.0, 1.0), w1 = std::clamp(c.window.second, w0, 1.0);
  // Rounding the start down and the end up keeps partly covered levels. With 100 levels, a window
  // of 0.25 to 0.5 shows 25 levels from index 25.
  const auto first = static_cast<std::size_t>(std::floor(w0 * static_cast<double>(n)));
  const std::size_t shown = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(w1 * static_cast<double>(n))), first) - first;
  for (std::size_t i = 0; i < count; ++i) {
    // Integer division gives neighbouring bars adjoining ranges, so no level is lost when there
    // are more levels than bars. With fewer levels the range can be empty, and begin + 1 makes the
    // bar repeat a level instead: with 100 levels and 156 bars, bars 0 and 1 both read level 0.
    const std::size_t begin = first + i * shown / count;
    const std::size_t end = std::max(first + (i + 1) * shown / count, begin + 1);
    const float peak = peak_of(c.levels, begin, std::min(end, first + shown));
    // The bar's centre as a fraction of the shown span, the same scale as the playhead and loop.
    const float v = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float x = s.left + (static_cast<float>(i) + 0.5f) * step;
    // Silence still leaves a short mark, 1.2 points either side of the centre line.
    const float e = std::max(peak * amplitude, 1.2f);
    const bool lit = (c.playhead_fraction && *c.playhead_fraction >= v) ||
                     (c.loop && c.loop->first <= v && v <= c.loop->second);
    const Color32 color = lit ? highlight : t.text_muted;
    // The wide faint stroke goes first so that it lies under the bar as a glow.
    if (lit) p.line_segment({x, s.cy - e}, {x, s.cy + e}, Stroke{2.2f, highlight.gamma_multiply(0.18f)});
    p.line_segment({x, s.cy - e}, {x, s.cy + e}, Stroke{1.4f, color.gamma_multiply(0.77f)});
    const float core = std::max(e * 0.56f, 1.0f);
    p.line_segment({x, s.cy - core}, {x, s.cy + core}, Stroke{1.4f, color});
  }
}

void paint_playhead(Painter& p, const Rect& r, float x, const Theme& t) {
  p.line_segment({x, r.top() + 2.0f}, {x, r.bottom() - 2.0f}, Stroke{4.0f, t.text.gamma_multiply(0.12f)});
  p.line_segment({x, r.top() + 2.0f}, {x, r.bottom() - 2.0f}, Stroke{1.5f, t.text});
  p.rect_filled(Rect{{x - 3.5f, r.top() + 1.25f}, {x + 3.5f, r.top() + 5.75f}}, CornerRadius::same(2), t.text);
}

}  // namespace

WaveformPreview& WaveformPreview::height(float h) {
  // The finite test is needed because std::clamp passes NaN through, and a NaN height would reach
  // the layout.
  if (std::isfinite(h)) height_points = std::clamp(h, 28.0f, 220.0f);
  return *this;
}

WaveformPreview& WaveformPreview::playhead(float f) {
  if (std::isfinite(f)) playhead_fraction = std::clamp(f, 0.0f, 1.0f);
  return *this;
}

WaveformPreview& WaveformPreview::loop_range(float a, float b) {
  // Unlike the other setters, a non-finite end becomes 0 here. The pair is then sorted, so 0.8 and
  // -0.2 give 0 to 0.8.
  const float x = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 0.0f;
  const float y = std::isfinite(b) ? std::clamp(b, 0.0f, 1.0f) : 0.0f;
  loop = std::pair{std::min(x, y), std::max(x, y)};
  return *this;
}

WaveformOutput waveform_preview_ui(const WaveformPreview& c, Ui& ui) {
  const Vec2 size{std::max(ui.available_width(), 80.0f), c.height_points};
  const Rect rect = ui.allocate_space(size);
  const Response response = ui.interact(rect, c.id, c.interactive ? Sense::click_and_drag() : Sense::hover());
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Other, ui.is_enabled(), c.label); });

  const Rect inner = rect.expand2({0.0f, -4.0f});
  // Caps each padding so that at least about one point of span remains and its edges cannot cross.
  const float half = (rect.width() - 1.0f) / 2.0f;
  const Span span{inner.left() + std::min(half, std::max(c.pad_left, 0.0f)),
                  inner.right() - std::min(half, std::max(c.pad_right, 0.0f)), inner.center().y};

  WaveformOutput out{response, std::nullopt};
  // Clicks and finished drags are included because the button is no longer down in the frame that
  // releases it.
  const bool touched = response.is_pointer_button_down_on() || response.clicked_with(PointerButton::Primary) ||
                       response.dragged() || response.drag_stopped();
  // A span squeezed to a point or less reports no fraction, which also keeps the division below
  // from a tiny divisor.
  if (c.interactive && ui.is_enabled() && touched && span.right - span.left > 1.0f) {
    // NaN is refused because the clamp would let it through to the caller.
    if (auto pos = ui.ctx().input().interact_pos(); pos && !std::isnan(pos->x)) {
      out.pointer_fraction = std::clamp((pos->x - span.left) / (span.right - span.left), 0.0f, 1.0f);
    }
  }

  if (ui.is_rect_visible(rect)) {
    const Theme t = theme::of_ui(ui);
    Painter p = ui.painter();
    const Color32 fill = t.hairline();
    p.rect(rect, CornerRadius::same(9), fill, Stroke{1.0f, color::mix(fill, t.border, t.dark ? 0.44f : 0.36f)},
           StrokeKind::Inside);
    if (c.loop) paint_loop(p, rect, span, *c.loop, t);
    p.line_segment({span.left, span.cy}, {span.right, span.cy}, Stroke{1.0f, t.border.linear_multiply(0.32f)});
    paint_bars(p, inner, span, c, t);
    // The line follows the pointer at once, while the bars light up by the config's playhead until
    // the caller updates it.
    if (auto f = out.pointer_fraction ? out.pointer_fraction : c.playhead_fraction) {
      paint_playhead(p, rect, span.x_of(*f), t);
    }
  }
  return out;
}

}  // namespace wenlo_studio_kit
