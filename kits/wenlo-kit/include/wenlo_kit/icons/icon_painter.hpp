#pragma once
// Vector icons drawn every frame from code: each icon is a short list of primitives on a
// 20 x 20 grid, mapped into the target square and drawn in one colour.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "wenlo_kit/core/color.hpp"
#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/paint/painter.hpp"

namespace wenlo_kit {

inline constexpr float kIconGrid = 20.0f;
inline constexpr float kIconLineWeight = 1.42f;  // grid units

// Draws the icon of code centred in rect; codes above 229 and unusable rectangles draw nothing.
void paint_icon(IconCode code, Painter& painter, const Rect& rect, Color32 color);

// The state of one paint_icon call.
struct IconPainter {
  Painter* painter = nullptr;  // absent: the target has no usable size
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float stroke_width = 0.0f;  // screen points
  Color32 stroke_color;
  float unit = 0.0f;  // screen points per grid unit
  Color32 fill_color;

  // Grid to screen.
  Vec2 map(Vec2 p) const { return {origin_x + p.x * unit, origin_y + p.y * unit}; }

  void icon_segment(float x1, float y1, float x2, float y2, float width = kIconLineWeight);
  void icon_polyline(std::vector<Vec2> points, float radius);
  void icon_polygon_stroke(std::vector<Vec2> points, float radius);
  void icon_triangle_fill(Vec2 a, Vec2 b, Vec2 c, float radius);
  void icon_arc(float cx, float cy, float rx, float ry, float sweep, int n);
  void icon_circular_arc(float cx, float cy, float r, float start, float end, int n);
  void icon_cubic_bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, int n);
  void icon_ellipse(float cx, float cy, float rx, float ry);
  void icon_rect_fill(float x1, float y1, float x2, float y2, float radius);
  void icon_rect_stroke(float x1, float y1, float x2, float y2, float radius);
  void icon_rect_stroke_centered(float x1, float y1, float x2, float y2, float radius);
  void icon_circle(float cx, float cy, float r);
  void icon_dot(float cx, float cy, float r);
  // The cloud of codes 207 to 209 on baseline b; open leaves a gap at the bottom.
  void icon_cloud_outline(float b, bool open);
  // Strokes screen points with round caps (caps only for an opaque colour).
  void icon_stroke_path(std::vector<Vec2> screen_points);

private:
  Stroke path_stroke() const;
  std::uint8_t screen_radius(float radius) const;
};

IconPainter icon_painter_new(Painter& painter, const Rect& rect, Color32 color);

// Rounds the corners of a grid-unit point list (6 points per rounded corner).
std::vector<Vec2> rounded_path(const std::vector<Vec2>& points, float radius, bool closed);

namespace icons {
void transform_points(const IconPainter& p, std::vector<Vec2>& points);
}  // namespace icons

// The groups of the catalogue; each draws only its own range and reports whether it drew.
bool paint_icons_0(IconPainter& p, IconCode code);    // 0..29
bool paint_icons_30(IconPainter& p, IconCode code);   // 30..49
bool paint_icons_50(IconPainter& p, IconCode code);   // 50..73
bool paint_icons_74(IconPainter& p, IconCode code);   // 74..99
bool paint_icons_100(IconPainter& p, IconCode code);  // 100..130
bool paint_icons_131(IconPainter& p, IconCode code);  // 131..152
bool paint_icons_153(IconPainter& p, IconCode code);  // 153..176
bool paint_icons_177(IconPainter& p, IconCode code);  // 177..194
bool paint_icons_195(IconPainter& p, IconCode code);  // 195..212
bool paint_icons_213(IconPainter& p, IconCode code);  // 213..229

}  // namespace wenlo_kit
