#pragma once
// The triangle mesh of a rounded rectangle filled with a smooth vertical gradient.
#include <cstdint>
#include <vector>

#include "wenlo_kit/paint/color_ops.hpp"

namespace wenlo_kit {

// Corner radii in pixels: north-west, north-east, south-west, south-east.
struct CornerRadius {
  std::uint8_t nw = 0, ne = 0, sw = 0, se = 0;
  static constexpr CornerRadius same(std::uint8_t r) { return {r, r, r, r}; }
  friend constexpr bool operator==(CornerRadius, CornerRadius) = default;
};

struct MeshVertex {
  float x = 0, y = 0;
  Color32 color;
};

struct GradientMesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
};

namespace paint {

// Inset of a rounded edge at dt below the top and db above the bottom.
float corner_inset(float dt, float db, float rt, float rb);

// Heights at which the gradient's colour is sampled, sorted, before near-duplicates go:
// nine on each rounded end, 31 along the straight part.
std::vector<float> gradient_stops(float top, float bottom, float rt, float rb);

// The mesh, or nothing (empty) when the rectangle is too thin, the colours are equal or
// fewer than two stops remain; the caller then fills plainly.
GradientMesh gradient_mesh(float left, float top, float right, float bottom, CornerRadius radius, GradientPair colors);

}  // namespace paint

// Keeps a value only when it is at least 0.05 from the last value kept.
void dedup_close_stops(std::vector<float>& stops);

}  // namespace wenlo_kit
