/*
 * Mixes, shades and compares colours whose channels are stored premultiplied by alpha, and
 * supplies shadow settings by elevation level. mix and shade stay in the stored form, while
 * with_alpha leaves it to apply another alpha. The contrast code flattens translucent colours onto
 * a backdrop before comparing luminance, and readable_on combines it with mix to search for a
 * legible colour.
 */
#include "wenlo_kit/paint/color_ops.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace wenlo_kit {
namespace {

std::uint8_t to_byte(float v, float hi = 255.0f) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, hi));
}

}  // namespace

namespace color {

Color32 mix(Color32 a, Color32 b, float t) {
  // clamp would let a NaN through, so it becomes 0, which selects a.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  auto channel = [t](std::uint8_t x, std::uint8_t y) {
    return to_byte(static_cast<float>(y) * t + static_cast<float>(x) * (1.0f - t));
  };
  const std::uint8_t alpha = channel(a.a, b.a);
  if (alpha == 0) return Color32::transparent();
  // A convex mix of premultiplied colours never has a channel above its alpha; the min only
  // guards rounding.
  auto c = [&](std::uint8_t x, std::uint8_t y) { return std::min(channel(x, y), alpha); };
  return {c(a.r, b.r), c(a.g, b.g), c(a.b, b.b), alpha};
}

Color32 shade(Color32 c, bool toward_black, float t) {
  if (c.a == 0) return Color32::transparent();
  // The target is black or white at the colour's own alpha, in stored form.
  const float target = toward_black ? 0.0f : static_cast<float>(c.a);
  const float hi = static_cast<float>(c.a);
  // Capping at alpha keeps the result valid in stored form even for t outside 0 to 1. A channel of
  // 100 at alpha 200, moved 0.25 toward white, gives 75 + 50 = 125.
  auto channel = [&](std::uint8_t x) { return to_byte(static_cast<float>(x) * (1.0f - t) + target * t, hi); };
  return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

Color32 unpremultiplied(Color32 c) {
  // Alpha 0 must return here, as the code below divides by it. Otherwise 64 at alpha 128 becomes
  // 128.
  if (c.a == 255 || c.a == 0) return {c.r, c.g, c.b, c.a};
  auto channel = [&](std::uint8_t x) {
    return static_cast<std::uint8_t>(std::min(255.0f, std::floor(x * 255.0f / c.a + 0.5f)));
  };
  return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

Color32 with_alpha(Color32 c, std::uint8_t alpha) {
  const Color32 u = unpremultiplied(c);
  return Color32::from_rgba_unmultiplied(u.r, u.g, u.b, alpha);
}

namespace {

// Treats under as opaque and ignores its alpha; c is already premultiplied, so its channels are
// added unscaled.
Color32 over(Color32 c, Color32 under) {
  if (c.a == 255) return c;
  const float k = 1.0f - c.a / 255.0f;
  auto channel = [&](std::uint8_t x, std::uint8_t y) { return to_byte(x + y * k); };
  return Color32::from_rgb(channel(c.r, under.r), channel(c.g, under.g), channel(c.b, under.b));
}

float luminance(Color32 c) {
  auto linear = [](std::uint8_t v) {
    const float s = v / 255.0f;
    return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

}  // namespace

// The order of a and b does not matter. Equal colours give 1, black against white 1.05 / 0.05 =
// 21.
float contrast_ratio(Color32 a, Color32 b, Color32 under) {
  const float la = luminance(over(a, under));
  const float lb = luminance(over(b, under));
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Tries text itself, then mixes in steps of a tenth up to 0.9, and returns the first that reaches
// ratio, so the colour moves no further than needed. The final toward is returned without a check
// and may fall short.
Color32 readable_on(Color32 text, Color32 backdrop, Color32 toward, float ratio) {
  for (int step = 0; step < 10; ++step) {
    const Color32 c = mix(text, toward, step / 10.0f);
    if (contrast_ratio(c, backdrop) >= ratio) return c;
  }
  return toward;
}

}  // namespace color

namespace theme {

ElevationShadow elevation_shadow(bool dark, std::uint8_t level) {
  struct Row {
    std::int8_t y;
    std::uint8_t blur, alpha;
  };
  static constexpr std::array<Row, 3> kLight{{{1, 3, 13}, {2, 10, 12}, {14, 36, 36}}};
  static constexpr std::array<Row, 3> kDark{{{1, 4, 64}, {4, 14, 72}, {18, 44, 168}}};
  // Levels above 2 use the last row. Light level 1 gives offset 2, blur 10 and alpha 12.
  const Row& row = (dark ? kDark : kLight)[std::min<std::uint8_t>(level, 2)];
  return {0, row.y, row.blur, 0, Color32::from_rgba_unmultiplied(0, 0, 0, row.alpha)};
}

}  // namespace theme
}  // namespace wenlo_kit
