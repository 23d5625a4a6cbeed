#pragma once
// The shapes a Painter takes. A Recorder keeps them as given (screen points, premultiplied
// colours after the painter's opacity); the draw-list writer tessellates them for Dear ImGui.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "wenlo_kit/core/color.hpp"
#include "wenlo_kit/core/geometry.hpp"

namespace wenlo_kit {

struct TextLayout;

struct Stroke {
  float width = 0.0f;
  Color32 color;
  static constexpr Stroke none() { return {}; }
  constexpr bool is_empty() const { return !(width > 0.0f) || color.is_transparent(); }
  constexpr bool operator==(const Stroke&) const = default;
};

// Where a rectangle's outline lies relative to its edge.
enum class StrokeKind : std::uint8_t { Inside, Middle, Outside };

// One radius per corner, in whole points (0..255).
struct CornerRadius {
  std::uint8_t nw = 0;
  std::uint8_t ne = 0;
  std::uint8_t sw = 0;
  std::uint8_t se = 0;
  static constexpr CornerRadius same(std::uint8_t r) { return {r, r, r, r}; }
  // round(r), clamped to 0..255.
  static CornerRadius from_float(float r);
  constexpr bool is_same() const { return nw == ne && ne == sw && sw == se; }
  constexpr bool operator==(const CornerRadius&) const = default;
};

struct PathShape {
  std::vector<Vec2> points;
  bool closed = false;
  Color32 fill;  // only closed paths are filled, and only convex ones correctly
  Stroke stroke;  // centred on the path
};

struct CircleShape {
  Vec2 center;
  float radius = 0.0f;
  Color32 fill;
  Stroke stroke;
};

struct RectShape {
  Rect rect;
  CornerRadius radius;
  Color32 fill;
  Stroke stroke;
  StrokeKind stroke_kind = StrokeKind::Inside;
  float blur = 0.0f;  // > 0: a soft shadow whose edge fades over this width
};

struct LineShape {
  Vec2 a;
  Vec2 b;
  Stroke stroke;
};

struct MeshVertex {
  Vec2 pos;
  Color32 color;
};

struct MeshShape {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
};

struct TextShape {
  Vec2 pos;  // top-left of the layout
  std::shared_ptr<const TextLayout> layout;
  Color32 color;  // the layout's colour after opacity
};

// A reserved slot that was never filled.
struct EmptyShape {};

using Shape = std::variant<EmptyShape, PathShape, CircleShape, RectShape, LineShape, MeshShape, TextShape>;

}  // namespace wenlo_kit
