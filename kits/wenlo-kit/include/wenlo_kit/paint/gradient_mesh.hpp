#pragma once
// The triangle mesh of a rounded rectangle filled with a smooth vertical gradient.
#include <cstdint>
#include <vector>

#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/shapes.hpp"

namespace wenlo_kit {

namespace paint {

// Inset of a rounded edge at dt below the top and db above the bottom.
float corner_inset(float dt, float db, float rt, float rb);

// Heights at which the gradient's colour is sampled, sorted, before near-duplicates go:
// nine on each rounded end, 31 along the straight part.
std::vector<float> gradient_stops(float top, float bottom, float rt, float rb);

// The mesh, or nothing (empty) when the rectangle is too thin, the colours are equal or
// fewer than two stops remain; the caller then fills plainly.
MeshShape gradient_mesh(const Rect& rect, CornerRadius radius, GradientPair colors);

}  // namespace paint

// Keeps a value only when it is at least 0.05 from the last value kept.
void dedup_close_stops(std::vector<float>& stops);

}  // namespace wenlo_kit
