/*
 * Draws icons from shapes given in a small square grid. paint_icon builds an IconPainter that fits
 * the grid into the target rectangle, then passes it to the group that knows the code. The shape
 * methods round corners in grid units first, map the points to painter coordinates next, and
 * finally emit a path, circle or rectangle. A painter without a target has a null pointer, and the
 * shape methods then do nothing.
 */
#include "wenlo_kit/icons/icon_painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace wenlo_kit {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

IconPainter icon_painter_new(Painter& painter, const Rect& rect, Color32 color) {
  IconPainter p;
  const float w = rect.max.x - rect.min.x;
  const float h = rect.max.y - rect.min.y;
  // The shorter side sets the size, and a NaN extent gives way to the other one. The negated test
  // below also catches a NaN that remains, along with empty, inverted and infinite rectangles.
  const float side = (std::isnan(w) || h < w) ? h : w;
  if (!(std::isfinite(side) && side > 0.0f)) return p;
  p.painter = &painter;
  // Centres the square: in a rectangle from (0, 0) to (30, 20) the side is 20 and the origin is
  // (5, 0).
  p.origin_x = (rect.min.x + rect.max.x) * 0.5f - side * 0.5f;
  p.origin_y = (rect.min.y + rect.max.y) * 0.5f - side * 0.5f;
  p.unit = side / kIconGrid;
  p.stroke_width = p.unit * kIconLineWeight;
  p.stroke_color = color;
  p.fill_color = color;
  return p;
}

// Replaces each corner with an arc of six points. Radius and thresholds are in grid units, so this
// has to run before the points are mapped. Open paths keep their two end points as they are.
std::vector<Vec2> rounded_path(const std::vector<Vec2>& pts, float radius, bool closed) {
  const std::size_t n = pts.size();
  if (n < 3 || radius <= 0.02f) return pts;
  std::vector<Vec2> out;
  out.reserve(n * 6);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 c = pts[i];
    if (!closed && (i == 0 || i + 1 == n)) {
      out.push_back(c);
      continue;
    }
    // Adding n before subtracting keeps the unsigned index from wrapping below zero at i = 0; the
    // modulo joins the ends of a closed path.
    const Vec2 prev = pts[(i + n - 1) % n];
    const Vec2 next = pts[(i + 1) % n];
    Vec2 a = prev - c, b = next - c;
    const float la = a.length(), lb = b.length();
    if (la < 0.0001f || lb < 0.0001f) {
      out.push_back(c);
      continue;
    }
    a = a / la;
    b = b / lb;
    const float cosine = std::clamp(a.dot(b), -1.0f, 1.0f);
    // Within about five degrees of straight on or folded back, an arc would be invisible or
    // ill-defined, so the corner stays.
    if (std::abs(cosine) > 0.996f) {
      out.push_back(c);
      continue;
    }
    const float half = std::acos(cosine) * 0.5f;
    const float t = std::tan(half), s = std::sin(half);
    if (std::abs(t) < 0.0001f || std::abs(s) < 0.0001f) {
      out.push_back(c);
      continue;
    }
    // g is the distance from the corner to where the arc touches each edge. Capping it at 0.45 of
    // an edge keeps the arcs at its two ends from meeting. At a right angle tan is 1, so radius 1
    // on edges of length 10 gives g = 1, but on edges of length 1 both g and r shrink to 0.45.
    const float g = std::min({radius / t, 0.45f * la, 0.45f * lb});
    const float r = t * g;
    if (r < 0.03f) {
      out.push_back(c);
      continue;
    }
    const Vec2 d = a + b;
    const float ld = d.length();
    if (ld < 0.0001f) {
      out.push_back(c);
      continue;
    }
    // The arc's centre lies on the bisector at r / sin(half) from the corner; t0 and t1 are the
    // touching points seen from it.
    const Vec2 m = c + d / ld * (r / s);
    const Vec2 t0 = c + a * g - m, t1 = c + b * g - m;
    const float alpha = std::atan2(t0.y, t0.x);
    float sigma = std::atan2(t1.y, t1.x) - alpha;
    // Brings the sweep into half a turn either way, so the arc takes the short way round,
    // whichever direction the path winds.
    if (sigma > kPi) sigma -= 2.0f * kPi;
    if (sigma < -kPi) sigma += 2.0f * kPi;
    for (int k = 0; k <= 5; ++k) {
      const float th = alpha + sigma * static_cast<float>(k) / 5.0f;
      out.push_back(m + Vec2{std::cos(th), std::sin(th)} * r);
    }
  }
  return out;
}

namespace icons {
void transform_points(const IconPainter& p, std::vector<Vec2>& points) {
  for (auto& v : points) v = p.map(v);
}
}  // namespace icons

Stroke IconPainter::path_stroke() const {
  // Written as a negation so that a NaN width also means no stroke.
  if (!(stroke_width > 0.0f) || stroke_color.is_transparent()) return Stroke::none();
  return Stroke{stroke_width, stroke_color};
}

std::uint8_t IconPainter::screen_radius(float radius) const {
  const float r = std::round(radius * unit);  // halves away from zero
  // With a unit of 1.25, a radius of 2 is 2.5 and rounds to 3.
  if (!(r > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(r, 127.0f));
}

// Expects points already mapped. The ends are copied first because the vector is moved into the
// path.
void IconPainter::icon_stroke_path(std::vector<Vec2> pts) {
  if (painter == nullptr || pts.size() < 2) return;
  const Vec2 first = pts.front(), last = pts.back();
  painter->path(std::move(pts), false, Color32::transparent(), path_stroke());
  // Round caps overlap the line's ends, which would show as darker spots in a translucent colour,
  // so only opaque ones get them.
  if (fill_color.a == 255) {
    painter->circle_filled(first, stroke_width * 0.5f, fill_color);
    painter->circle_filled(last, stroke_width * 0.5f, fill_color);
  }
}

// Builds the line as one filled capsule, so its round ends have no overlap to show in translucent
// colours. Its width is at least 0.9 in painter units, which keeps thin lines visible in small
// icons.
void IconPainter::icon_segment(float x1, float y1, float x2, float y2, float width) {
  if (painter == nullptr) return;
  const Vec2 a = map({x1, y1}), b = map({x2, y2});
  const float half = std::max(width * 0.5f * unit, 0.45f);
  if ((b - a).length() < 0.001f) {
    painter->circle_filled(a, half, fill_color);
    return;
  }
  const float th = std::atan2(b.y - a.y, b.x - a.x);
  std::vector<Vec2> pts;
  pts.reserve(14);
  // Seven points go round the end at b, then seven round a starting half a turn later, so the
  // outline closes without crossing itself.
  for (int i = 0; i <= 6; ++i) {
    const float phi = th - kPi / 2.0f + static_cast<float>(i) * kPi / 6.0f;
    pts.push_back(b + Vec2{std::cos(phi), std::sin(phi)} * half);
  }
  for (int i = 0; i <= 6; ++i) {
    const float phi = th + kPi / 2.0f + static_cast<float>(i) * kPi / 6.0f;
    pts.push_back(a + Vec2{std::cos(phi), std::sin(phi)} * half);
  }
  painter->path(std::move(pts), true, fill_color, Stroke::none());
}

void IconPainter::icon_polyline(std::vector<Vec2> points, float radius) {
  if (painter == nullptr) return;
  auto pts = rounded_path(points, radius, false);
  icons::transform_points(*this, pts);
  icon_stroke_path(std::move(pts));
}

void IconPainter::icon_polygon_stroke(std::vector<Vec2> points, float radius) {
  if (painter == nullptr) return;
  auto pts = rounded_path(points, radius, true);
  icons::transform_points(*this, pts);
  if (pts.size() < 3) return;
  painter->path(std::move(pts), true, Color32::transparent(), path_stroke());
}

void IconPainter::icon_triangle_fill(Vec2 a, Vec2 b, Vec2 c, float radius) {
  if (painter == nullptr) return;
  auto pts = rounded_path({a, b, c}, radius, true);
  icons::transform_points(*this, pts);
  if (pts.size() < 3) return;
  painter->path(std::move(pts), true, fill_color, Stroke::none());
}

// Starts at angle 0 and runs through sweep radians; n segments need n + 1 points.
void IconPainter::icon_arc(float cx, float cy, float rx, float ry, float sweep, int n) {
  if (painter == nullptr) return;
  std::vector<Vec2> pts;
  // Without segments there is only the start point, which strokes nothing.
  const int count = std::max(n, 0);
  for (int i = 0; i <= count; ++i) {
    const float phi = count == 0 ? 0.0f : sweep * static_cast<float>(i) / static_cast<float>(count);
    pts.push_back(map({cx + rx * std::cos(phi), cy + ry * std::sin(phi)}));
  }
  icon_stroke_path(std::move(pts));
}

void IconPainter::icon_circular_arc(float cx, float cy, float r, float start, float end, int n) {
  if (painter == nullptr) return;
  const int m = std::max(n, 4);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(m) + 1);
  for (int i = 0; i <= m; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(m);
    // Blending the two angles hits start and end exactly at f = 0 and f = 1, and runs backwards if
    // end is the smaller.
    const float phi = f * end + (1.0f - f) * start;
    pts.push_back(map({cx + r * std::cos(phi), cy + r * std::sin(phi)}));
  }
  icon_stroke_path(std::move(pts));
}

void IconPainter::icon_cubic_bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int n) {
  if (painter == nullptr) return;
  const int m = std::max(n, 8);
  std::vector<Vec2> pts;
  pts.reserve(static_cast<std::size_t>(m) + 1);
  for (int i = 0; i <= m; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(m), u = 1.0f - t;
    // The four weights add up to 1; t = 0 gives p0 and t = 1 gives p3, while p1 and p2 just pull
    // the curve.
    const Vec2 b = p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
    pts.push_back(map(b));
  }
  icon_stroke_path(std::move(pts));
}

void IconPainter::icon_ellipse(float cx, float cy, float rx, float ry) {
  if (painter == nullptr) return;
  std::vector<Vec2> pts;
  pts.reserve(18);
  // Steps of 20 degrees; the first point is not repeated because the path is closed.
  for (int i = 0; i < 18; ++i) {
    const float phi = 2.0f * kPi * static_cast<float>(i) / 18.0f;
    pts.push_back(map({cx + rx * std::cos(phi), cy + ry * std::sin(phi)}));
  }
  painter->path(std::move(pts), true, Color32::transparent(), path_stroke());
}

void IconPainter::icon_rect_fill(float x1, float y1, float x2, float y2, float radius) {
  if (painter == nullptr) return;
  painter->rect_filled(Rect{map({x1, y1}), map({x2, y2})}, CornerRadius::same(screen_radius(radius)), fill_color);
}

// The line lies within the given edges, whereas the centred variant below extends half its width
// beyond them.
void IconPainter::icon_rect_stroke(float x1, float y1, float x2, float y2, float radius) {
  if (painter == nullptr) return;
  painter->rect_stroke(Rect{map({x1, y1}), map({x2, y2})}, CornerRadius::same(screen_radius(radius)),
                       Stroke{stroke_width, stroke_color}, StrokeKind::Inside);
}

void IconPainter::icon_rect_stroke_centered(float x1, float y1, float x2, float y2, float radius) {
  if (painter == nullptr) return;
  painter->rect_stroke(Rect{map({x1, y1}), map({x2, y2})}, CornerRadius::same(screen_radius(radius)),
                       Stroke{stroke_width, stroke_color}, StrokeKind::Middle);
}

void IconPainter::icon_circle(float cx, float cy, float r) {
  if (painter == nullptr) return;
  painter->circle(map({cx, cy}), r * unit, Color32::transparent(), Stroke{stroke_width, stroke_color});
}

void IconPainter::icon_dot(float cx, float cy, float r) {
  if (painter == nullptr) return;
  painter->circle(map({cx, cy}), r * unit, fill_color, Stroke::none());
}

// Three arcs make the outline, and b shifts it vertically. The flat base lies at b + 3.2. An open
// cloud leaves a gap in that base from x = 6.6 to 13.4; a closed one lets the polygon draw it.
void IconPainter::icon_cloud_outline(float b, bool open) {
  std::vector<Vec2> pts;
  if (open) pts.push_back({6.6f, b + 3.2f});
  for (int j = 0; j <= 11; ++j) {
    const float a = kPi / 2.0f + 3.2170033f * static_cast<float>(j) / 11.0f;
    pts.push_back({5.8f + 3.2f * std::cos(a), b + 3.2f * std::sin(a)});
  }
  // Starts at 1 because the left arc already ends where this one begins, near (6.04, b - 3.19).
  // Changing a centre, radius or angle breaks that join unless its neighbour changes too.
  for (int k = 1; k <= 14; ++k) {
    const float a = 3.2795f + 3.0036855f * static_cast<float>(k) / 14.0f;
    pts.push_back({10.3f + 4.3f * std::cos(a), b - 2.6f + 4.3f * std::sin(a)});
  }
  for (int l = 1; l <= 11; ++l) {
    const float a = -1.5363f + 3.1070962f * static_cast<float>(l) / 11.0f;
    pts.push_back({14.5f + 2.9f * std::cos(a), b + 0.3f + 2.9f * std::sin(a)});
  }
  if (open) {
    pts.push_back({13.4f, b + 3.2f});
    icon_polyline(std::move(pts), 0.35f);
  } else {
    icon_polygon_stroke(std::move(pts), 0.35f);
  }
}

void paint_icon(IconCode code, Painter& painter, const Rect& rect, Color32 color) {
  if (code >= kIconCount) return;
  IconPainter p = icon_painter_new(painter, rect, color);
  if (p.painter == nullptr) return;
  if (code < 30) {
    paint_icons_0(p, code);
    return;
  }
  // This group is asked before the range test below, so any code it accepts is finished here, even
  // one from 50 to 73.
  if (paint_icons_30(p, code)) return;
  if (code >= 50 && code < 74) {
    paint_icons_50(p, code);
    return;
  }
  // Each group returns true once it has handled the code, which ends the search; a code that none
  // accepts draws nothing.
  for (auto group : {paint_icons_74, paint_icons_100, paint_icons_131, paint_icons_153, paint_icons_177,
                     paint_icons_195, paint_icons_213}) {
    if (group(p, code)) return;
  }
}

}  // namespace wenlo_kit
