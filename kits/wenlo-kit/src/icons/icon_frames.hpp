/*
 * Draws common icon parts through the IconPainter it is given, in the painter's grid units, so one
 * set of coordinates serves every icon size. The frames have fixed places around the centre at
 * (10, 10), while marks such as plus and chevron take their position from the caller. arc_points
 * and deg draw nothing; they prepare points and angles for outlines that the caller passes on.
 */
#pragma once
// Shapes that several icons share, drawn at one place so that switching icons in a control
// never shifts them.
#include <cmath>
#include <numbers>
#include <vector>

#include "wenlo_kit/icons/icon_painter.hpp"

namespace wenlo_kit::icon_frames {

inline constexpr float kPi = std::numbers::pi_v<float>;
// Corner radii are in grid units too, and rounded_path shortens them where an edge is too short.
inline constexpr float kLineRadius = 0.38f;     // polylines
inline constexpr float kOutlineRadius = 0.45f;  // closed outlines

// Reaches from 2.8 to 17.2 on both axes, measured to the middle of the line.
inline void round_frame(IconPainter& p) { p.icon_circle(10.0f, 10.0f, 7.2f); }
inline void panel_frame(IconPainter& p) { p.icon_rect_stroke(2.4f, 3.2f, 17.6f, 16.8f, 2.0f); }
inline void wide_box(IconPainter& p) { p.icon_rect_stroke(2.4f, 4.2f, 17.6f, 15.8f, 1.4f); }
inline void page(IconPainter& p) {
  p.icon_polygon_stroke({{4.5f, 2.8f}, {11.8f, 2.8f}, {15.5f, 6.5f}, {15.5f, 17.2f}, {4.5f, 17.2f}}, 1.3f);
  // The fold runs 0.2 units inside the cut corner of the outline above, so moving that corner
  // means moving these points with it.
  p.icon_polyline({{11.6f, 3.0f}, {11.6f, 6.7f}, {15.3f, 6.7f}}, 0.8f);
}
inline void folder(IconPainter& p) {
  p.icon_polygon_stroke({{2.8f, 4.2f}, {8.0f, 4.2f}, {9.8f, 6.2f}, {17.2f, 6.2f}, {17.2f, 16.2f}, {2.8f, 16.2f}}, 1.4f);
}
inline void shield(IconPainter& p) {
  p.icon_polygon_stroke({{10.0f, 2.8f}, {16.2f, 5.0f}, {16.2f, 10.2f}, {14.4f, 14.4f}, {10.0f, 17.2f}, {5.6f, 14.4f},
                         {3.8f, 10.2f}, {3.8f, 5.0f}},
                        1.2f);
}
// dx moves the whole body sideways, which makes room for marks beside it without changing its
// shape.
inline void speaker(IconPainter& p, float dx = 0.0f) {
  p.icon_polygon_stroke({{3.5f + dx, 8.0f}, {6.8f + dx, 8.0f}, {11.0f + dx, 4.5f}, {11.0f + dx, 15.5f},
                         {6.8f + dx, 12.0f}, {3.5f + dx, 12.0f}},
                        kOutlineRadius);
}
inline void off_slash(IconPainter& p) { p.icon_segment(3.4f, 3.4f, 16.6f, 16.6f); }
inline void check(IconPainter& p, float x1, float y1, float x2, float y2, float x3, float y3) {
  p.icon_polyline({{x1, y1}, {x2, y2}, {x3, y3}}, kLineRadius);
}
// half is the length of one arm, so the mark spans twice that, plus the round ends of the
// segments.
inline void plus(IconPainter& p, float cx, float cy, float half) {
  p.icon_segment(cx, cy - half, cx, cy + half);
  p.icon_segment(cx - half, cy, cx + half, cy);
}
inline void chevron(IconPainter& p, float x1, float y1, float x2, float y2, float x3, float y3) {
  p.icon_polyline({{x1, y1}, {x2, y2}, {x3, y3}}, kLineRadius);
}
// Points on a circle from angle a0 to a1 (radians), count of them inclusive.
inline std::vector<Vec2> arc_points(float cx, float cy, float r, float a0, float a1, int count) {
  std::vector<Vec2> out;
  // Dividing by count - 1 puts the last point exactly on a1: five points from 0 to 180 degrees are
  // 45 degrees apart. A count of 1 gives just the start, and zero or less gives an empty list.
  for (int i = 0; i < count; ++i) {
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    const float a = a0 + (a1 - a0) * t;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return out;
}
inline float deg(float d) { return d * kPi / 180.0f; }

}  // namespace wenlo_kit::icon_frames
