/*
 * Maps tone numbers to theme colours and paints the small marks built on them: a square icon tile
 * with an optional turning arc, and a pill label with an optional pulsing dot. Both marks reserve
 * their space first and skip painting when it is not visible, so the layout is the same either
 * way. They read no clock; the caller passes the phase, from 0 to 1 for one cycle, and has to keep
 * the repaints coming.
 */
#include "wenlo_kit/dialogs/motion/marks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/paint/color_ops.hpp"

namespace wenlo_kit {

Color32 tone_color(const Theme& theme, std::uint8_t tone) {
  switch (tone) {
    case 1: return theme.accent_strong;
    case 2: return theme.success;
    case 3: return theme.warning;
    case 4: return theme.danger;
    default: return theme.text_muted;
  }
}

// About a quarter of the size in whole units, kept within 8 to 16: 42 gives 10, 72 gives 16. That
// range also makes the cast to uint8_t in icon_tile lossless.
float icon_tile_radius(float size) {
  float r = std::trunc(std::clamp(0.24f * size, 0.0f, 255.0f));
  if (!(r > 8.0f)) r = 8.0f;  // NaN too
  return std::min(r, 16.0f);
}

namespace {

struct TileColors {
  Color32 fill;
  Color32 stroke;
  Color32 icon;
};

TileColors tile_colors(const Theme& theme, std::uint8_t tone) {
  const Color32 t = tone_color(theme, tone);
  const bool dark = theme.dark;
  // Tone 1 is handled apart because its fill and stroke mix in accent while the icon uses
  // accent_strong; tones 2 to 4 use one colour throughout.
  if (tone == 1) {
    return {color::mix(theme.bg_raised, theme.accent, dark ? 0.18f : 0.10f),
            color::mix(theme.border, theme.accent, dark ? 0.42f : 0.28f), theme.accent_strong};
  }
  if (tone >= 2 && tone <= 4) {
    return {color::mix(theme.bg_raised, t, dark ? 0.15f : 0.085f), color::mix(theme.border, t, dark ? 0.34f : 0.22f),
            t};
  }
  return {dark ? color::mix(theme.bg_raised, theme.surface, 0.45f) : theme.bg_raised, theme.border, theme.text_muted};
}

}  // namespace

Rect icon_tile(Ui& ui, const Theme& theme, const TileContent& content, float size, std::uint8_t tone, bool busy,
               float busy_phase) {
  const auto [rect, response] = ui.allocate_exact_size({size, size}, Sense::hover());
  if (!ui.is_rect_visible(rect)) return rect;
  Painter painter = ui.painter().with_clip_rect(rect.expand(4.0f));
  const TileColors c = tile_colors(theme, tone);
  const CornerRadius radius = CornerRadius::same(static_cast<std::uint8_t>(icon_tile_radius(size)));
  painter.rect(rect, radius, c.fill, Stroke{1.0f, c.stroke}, StrokeKind::Inside);

  const float m = std::max(0.24f * size, 6.0f);
  painter.line_segment({rect.min.x + m, rect.min.y + 1.5f}, {rect.max.x - m, rect.min.y + 1.5f},
                       Stroke{1.0f, Color32::from_rgba_unmultiplied(255, 255, 255, theme.dark ? 22 : 180)});

  const Color32 t = tone_color(theme, tone);
  if (busy && !t.is_transparent()) {
    constexpr int kSegments = 16;
    constexpr double kSweep = 0.56 * std::numbers::pi;
    // Phase 0 starts the arc at the top, since y grows downwards, and 0.25 starts it at the right.
    // It spans 0.56 pi, about 101 degrees, drawn as 17 points for 16 segments.
    const double start = static_cast<double>(busy_phase) * 2.0 * std::numbers::pi - std::numbers::pi / 2.0;
    const float r = 0.44f * size;
    const Vec2 c0 = rect.center();
    std::vector<Vec2> points;
    points.reserve(kSegments + 1);
    for (int i = 0; i <= kSegments; ++i) {
      const double a = start + kSweep * i / kSegments;
      points.push_back({c0.x + r * static_cast<float>(std::cos(a)), c0.y + r * static_cast<float>(std::sin(a))});
    }
    painter.path(std::move(points), false, Color32{}, Stroke{1.6f, t});
  }

  if (const auto* code = std::get_if<IconCode>(&content)) {
    paint_icon(*code, painter, Rect::from_center_size(rect.center(), Vec2::splat(0.46f * size)), c.icon);
  } else if (const auto& paint = std::get<1>(content)) {
    // Reached only when the callable is set, so an empty one leaves a bare tile.
    paint(painter, rect.shrink(6.0f));
  }
  return rect;
}

void pill(Ui& ui, const Theme& theme, IconCode icon, std::string_view label, std::uint8_t tone, bool pulsing,
          float phase) {
  const Color32 t = tone_color(theme, tone);
  const Color32 fill = color::mix(theme.bg_raised, t, theme.dark ? 0.15f : 0.09f);
  Painter painter = ui.painter();
  auto text = painter.layout(std::string(label), FontId::proportional(11.0f), theme.text);
  const bool has_icon = icon != kNoIcon;
  // Must match the x steps below: with text 40 wide, an icon and a dot, the width is 40 + 16 + 29
  // = 85; the text starts at 8 + 13 + 16 = 37 and ends at 77, leaving 8 on the right.
  const float width = std::max(text->width() + (has_icon ? 16.0f : 0.0f) + (pulsing ? 29.0f : 16.0f), 28.0f);
  const auto [rect, response] = ui.allocate_exact_size({width, 22.0f}, Sense::hover());
  if (!ui.is_rect_visible(rect)) return;

  const CornerRadius radius = CornerRadius::same(5);
  painter.rect_filled(rect, radius, fill);
  painter.rect_stroke(rect, radius, Stroke{1.0f, t.gamma_multiply((theme.dark ? 62.0f : 46.0f) / 255.0f)},
                      StrokeKind::Inside);

  float x = rect.min.x + 8.0f;
  const float y = rect.center().y;
  if (pulsing) {
    // g rises from 0 to 1 at phase 0.5 and falls back, so the halo grows from 3.0 to 4.4 and the
    // cycle repeats without a jump.
    const float g = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * phase);
    const float alpha = std::clamp((0.55f * g + 0.45f) * 84.0f, 0.0f, 255.0f);
    painter.circle_filled({x + 3.5f, y}, 3.0f + 1.4f * g, t.gamma_multiply(alpha / 255.0f));
    painter.circle_filled({x + 3.5f, y}, 2.3f, t);
    x += 13.0f;
  }
  if (has_icon) {
    paint_icon(icon, painter, Rect::from_center_size({x + 6.0f, y}, Vec2::splat(12.0f)), t);
    x += 16.0f;
  }
  painter.text_layout({x, y - text->height() / 2.0f}, text);
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), std::string(label)); });
}

}  // namespace wenlo_kit
