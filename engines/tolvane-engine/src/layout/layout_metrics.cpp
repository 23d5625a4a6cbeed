/*
 * Builds the layout's sizes from a page width and a scale, bounding both and then each scaled
 * length, so extreme input still gives a usable page.
 */
#include <cmath>

#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

namespace {
// A NaN comes out as hi, because fmin and fmax return the operand that is a number.
float clamped(float v, float lo, float hi) { return std::fmax(std::fmin(v, hi), lo); }
}  // namespace

ScoreLayoutMetrics ScoreLayoutMetrics::create(float page_width, float scale, std::uint8_t grid_index) {
  ScoreLayoutMetrics m;
  m.page_width = clamped(page_width, 460.0f, 2800.0f);
  m.scale = clamped(scale, 0.7f, 1.8f);
  m.top_margin = 36.0f;
  m.side_margin = 28.0f;
  // At the smallest scale, 9.6 * 0.7 = 6.72 is raised to 7.5.
  m.staff_space = clamped(9.6f * m.scale, 7.5f, 18.0f);
  m.system_height = clamped(138.0f * m.scale, 112.0f, 240.0f);
  m.staff_offset = clamped(48.0f * m.scale, 38.0f, 88.0f);
  m.grid_index = grid_index;
  return m;
}

}  // namespace tolvane_engine
