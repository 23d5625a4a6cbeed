/*
 * Supplies the value types for layout and painting arithmetic: a float pair and an axis-aligned
 * rectangle stored as two corners. Operations return new values, apart from the compound
 * assignments, and rectangle operations are built from componentwise pair operations. Nothing
 * reorders corners or rejects odd input, so a rectangle may come out inverted, and callers test
 * the result with is_positive or is_finite.
 */
#pragma once
// Points, sizes and rectangles in logical points (window coordinates, y down).
#include <algorithm>
#include <cmath>

namespace wenlo_kit {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vec2 splat(float v) { return {v, v}; }

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;

  float length() const { return std::hypot(x, y); }
  constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
  // A zero or NaN length fails the comparison and gives the zero vector, so there is no division
  // by zero.
  Vec2 normalized() const {
    const float l = length();
    return l > 0.0f ? Vec2{x / l, y / l} : Vec2{};
  }
  // Works per axis, so the result can mix both operands: (1, 5) and (3, 2) give (3, 5).
  constexpr Vec2 max(Vec2 o) const { return {std::max(x, o.x), std::max(y, o.y)}; }
  constexpr Vec2 min(Vec2 o) const { return {std::min(x, o.x), std::min(y, o.y)}; }
};

// min is meant to be the top-left corner, but the constructor does not enforce it; width and
// height turn negative when the corners are swapped.
struct Rect {
  Vec2 min;
  Vec2 max;

  constexpr Rect() = default;
  constexpr Rect(Vec2 min_, Vec2 max_) : min(min_), max(max_) {}
  static constexpr Rect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  static constexpr Rect from_center_size(Vec2 c, Vec2 size) { return {c - size * 0.5f, c + size * 0.5f}; }
  // An empty rectangle that any union replaces.
  static constexpr Rect nothing() { return {{1e30f, 1e30f}, {-1e30f, -1e30f}}; }
  // The bounds are large but finite, so is_finite holds here and for nothing() too.
  static constexpr Rect everything() { return {{-1e30f, -1e30f}, {1e30f, 1e30f}}; }

  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return max - min; }
  constexpr Vec2 center() const { return (min + max) * 0.5f; }
  constexpr Vec2 left_top() const { return min; }
  constexpr Vec2 right_top() const { return {max.x, min.y}; }
  constexpr Vec2 left_bottom() const { return {min.x, max.y}; }
  constexpr Vec2 right_bottom() const { return max; }
  constexpr float left() const { return min.x; }
  constexpr float right() const { return max.x; }
  constexpr float top() const { return min.y; }
  constexpr float bottom() const { return max.y; }
  constexpr bool operator==(const Rect&) const = default;

  // True for a rectangle with positive width and height.
  constexpr bool is_positive() const { return min.x < max.x && min.y < max.y; }
  bool is_finite() const { return min.is_finite() && max.is_finite(); }
  // All four edges count as inside, so a point on the shared edge of two adjacent rectangles is in
  // both.
  constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  // Touching edges count: x spans 0..10 and 10..20 meet here, yet their intersection has zero
  // width and is not is_positive.
  constexpr bool intersects(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  // Disjoint inputs give an inverted rectangle: x spans 0..10 and 20..30 yield min 20, max 10,
  // width -10.
  constexpr Rect intersect(const Rect& o) const { return {min.max(o.min), max.min(o.max)}; }
  constexpr Rect union_with(const Rect& o) const { return {min.min(o.min), max.max(o.max)}; }
  constexpr Rect expand(float d) const { return {min - Vec2::splat(d), max + Vec2::splat(d)}; }
  constexpr Rect expand2(Vec2 d) const { return {min - d, max + d}; }
  // Shrinking by more than half a side inverts that axis: width 10 shrunk by 6 becomes -2.
  constexpr Rect shrink(float d) const { return expand(-d); }
  constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
};

}  // namespace wenlo_kit
