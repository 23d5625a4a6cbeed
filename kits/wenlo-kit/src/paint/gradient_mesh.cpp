/*
 * Builds a triangle strip-like mesh that fills a rounded rectangle with a smooth vertical
 * gradient. gradient_stops picks heights, dedup_close_stops thins them, and gradient_mesh places a
 * left and a right vertex at each, using corner_inset to follow the rounded corners, and joins
 * neighbouring rows with two triangles.
 */
#include "wenlo_kit/paint/gradient_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wenlo_kit {

// Expects sorted input. Comparing with the last kept stop rather than the previous one stops a run
// of tiny steps from vanishing: 0, 0.02, 0.04, 0.06 keeps 0 and 0.06.
void dedup_close_stops(std::vector<float>& stops) {
  if (stops.empty()) return;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (std::fabs(stops[i] - stops[kept - 1]) >= 0.05f) stops[kept++] = stops[i];
  }
  stops.resize(kept);
}

namespace paint {

// Gives how far the outline lies in from the side, dt below the top and db above the bottom. With
// radius 10 and distance 2 it is 10 - sqrt(100 - 64) = 4; from a distance of 10 on it is 0.
float corner_inset(float dt, float db, float rt, float rb) {
  auto inset = [](float d, float r) {
    if (!(r > 0.2f) || !(d < r)) return 0.0f;
    return std::max(r - std::sqrt(std::max(r * r - (r - d) * (r - d), 0.0f)), 0.0f);
  };
  return std::max(inset(dt, rt), inset(db, rb));
}

std::vector<float> gradient_stops(float top, float bottom, float rt, float rb) {
  constexpr float kStep = std::numbers::pi_v<float> / 16.0f;
  std::vector<float> stops;
  stops.reserve(49);
  if (rt > 0.5f) {
    // Equal angle steps crowd the stops near the top edge, where the outline moves sideways
    // fastest.
    for (int j = 0; j <= 8; ++j) stops.push_back(top + (1.0f - std::cos(static_cast<float>(j) * kStep)) * rt);
  } else {
    stops.push_back(top);
  }
  const float ya = std::min((top + bottom) * 0.5f, top + rt);
  const float yb = std::max(ya, bottom - rb);
  if (yb - ya > 1.0f) {
    // The sides are straight here, but the colour curve is not linear, so it needs rows in
    // between. From 10 to 90 they lie 2.5 apart.
    for (int j = 1; j <= 31; ++j) stops.push_back(ya + (yb - ya) * static_cast<float>(j) / 32.0f);
  }
  if (rb > 0.5f) {
    for (int j = 0; j <= 8; ++j) stops.push_back(bottom - (1.0f - std::sin(static_cast<float>(j) * kStep)) * rb);
  } else {
    stops.push_back(bottom);
  }
  // The arcs can overlap when rt + rb exceeds the height, and dedup_close_stops relies on order.
  std::sort(stops.begin(), stops.end());
  return stops;
}

MeshShape gradient_mesh(const Rect& rect, CornerRadius radius, GradientPair colors) {
  MeshShape mesh;
  const float left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
  const float width = right - left;
  const float height = bottom - top;
  // Equal colours or a tiny rectangle give an empty mesh, so a caller wanting a flat fill must
  // draw it another way.
  if (!(width > 0.5f) || !(height > 0.5f) || colors.top == colors.bottom) return mesh;
  const float limit = std::min(width, height) * 0.5f;
  const float nw = std::min<float>(radius.nw, limit), ne = std::min<float>(radius.ne, limit);
  const float sw = std::min<float>(radius.sw, limit), se = std::min<float>(radius.se, limit);
  // Both sides share the rows, so the larger radius of each pair sets the stops.
  std::vector<float> stops = gradient_stops(top, bottom, std::max(nw, ne), std::max(sw, se));
  dedup_close_stops(stops);
  if (stops.size() < 2) return mesh;

  const float cx = (left + right) * 0.5f;
  auto lerp = [](std::uint8_t a, std::uint8_t b, float s) {
    const float v = std::round(a + (static_cast<float>(b) - a) * s);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  };
  mesh.vertices.reserve(stops.size() * 2);
  for (float y : stops) {
    const float u = std::clamp((y - top) / std::max(height, 1.0f), 0.0f, 1.0f);
    // Eases in and out: u = 0.25 gives 2.5 * 0.0625 = 0.15625.
    const float s = (3.0f - 2.0f * u) * u * u;
    const Color32 c{lerp(colors.top.r, colors.bottom.r, s), lerp(colors.top.g, colors.bottom.g, s),
                    lerp(colors.top.b, colors.bottom.b, s), lerp(colors.top.a, colors.bottom.a, s)};
    // Stopping at the centre, and keeping rx at or right of lx, prevents the sides from crossing.
    const float lx = std::min(left + corner_inset(y - top, bottom - y, nw, sw), cx);
    const float rx = std::max(right - corner_inset(y - top, bottom - y, ne, se), lx);
    mesh.vertices.push_back({{lx, y}, c});
    mesh.vertices.push_back({{rx, y}, c});
  }
  mesh.indices.reserve((stops.size() - 1) * 6);
  for (std::uint32_t k = 0; k + 1 < stops.size(); ++k) {
    const std::uint32_t i = 2 * k;
    // Row k owns vertices 2k and 2k + 1, so the first pair of rows gives triangles 0, 1, 3 and 0,
    // 3, 2.
    mesh.indices.insert(mesh.indices.end(), {i, i + 1, i + 3, i, i + 3, i + 2});
  }
  return mesh;
}

}  // namespace paint
}  // namespace wenlo_kit
