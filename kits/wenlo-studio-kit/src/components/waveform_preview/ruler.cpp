/*
 * Chooses a round time step for the visible span, formats times to suit that step and paints the
 * ruler row. paint_ruler ties these together: the step it gets from ruler_step_ms places the ticks
 * and also decides whether ruler_label adds hundredths.
 */
#include <array>
#include <cmath>
#include <cstdio>

#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_studio_kit/waveform_preview.hpp"

namespace wenlo_studio_kit::waveform_preview {

using namespace wenlo_kit;

namespace {

constexpr std::array<std::uint64_t, 19> kSteps{50,     100,    200,    500,     1000,    2000,    5000,
                                               10000,  15000,  30000,  60000,   120000,  300000,  600000,
                                               900000, 1800000, 3600000, 7200000, 18000000};
constexpr std::uint64_t kHourMs = 3600000;

}  // namespace

// Takes the first table step not below the ideal one, so kSteps must stay ascending. 10000 ms over
// 750 points is 10 slots and gives 1000; a width under 75 points counts as one slot.
std::uint64_t ruler_step_ms(double span_ms, float width) {
  const double ideal = span_ms / std::max(static_cast<double>(width) / 75.0, 1.0);
  for (std::uint64_t s : kSteps) {
    if (static_cast<double>(s) >= ideal) return s;
  }
  const auto whole = static_cast<std::uint64_t>(ideal);
  // Past the table's 5 hours the step is rounded up to whole hours: 5.5 hours become 6.
  return (whole + kHourMs - 1) / kHourMs * kHourMs;
}

std::string ruler_label(std::uint64_t t_ms, std::uint64_t step_ms, char decimal_separator) {
  const std::uint64_t seconds = t_ms / 1000, minutes = seconds / 60, hours = minutes / 60;
  char text[64];
  if (hours == 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes % 60), static_cast<unsigned long long>(seconds % 60));
  }
  std::string out = text;
  if (step_ms < 1000) {
    // Digits are cut, not rounded, so 1999 ms reads 0:01.99 and never shows a second too early.
    std::snprintf(text, sizeof text, "%c%02llu", decimal_separator, static_cast<unsigned long long>(t_ms % 1000 / 10));
    out += text;
  }
  return out;
}

void paint_ruler(Ui& ui, float x0, float x1, double start_ms, double end_ms, char decimal_separator) {
  const Rect rect = ui.allocate_space({ui.available_width(), 22.0f});
  // The row is allocated before this test, so the layout keeps its height when nothing is painted.
  // The negated comparisons also reject NaN.
  if (!ui.is_rect_visible(rect) || !(end_ms > start_ms) || !(x1 > x0)) return;
  const Theme t = theme::of_ui(ui);
  Painter p = ui.painter();
  const float top = rect.top();
  p.line_segment({x0, top + 1.0f}, {x1, top + 1.0f}, Stroke{1.0f, t.border});
  const std::uint64_t step = ruler_step_ms(end_ms - start_ms, x1 - x0);
  const auto s = static_cast<double>(step);
  const FontId font = FontId::monospace(11.0f);
  float last_right = -1e30f;
  // Ticks sit on multiples of the step, not on the start: from 1200 with a step of 500 the first
  // is 1500.
  for (double tick = std::ceil(start_ms / s) * s; tick <= std::floor(end_ms / s) * s; tick += s) {
    const float x = x0 + (x1 - x0) * static_cast<float>((tick - start_ms) / (end_ms - start_ms));
    p.line_segment({x, top + 1.0f}, {x, top + 5.0f}, Stroke{1.0f, t.border});
    auto layout = p.layout(ruler_label(static_cast<std::uint64_t>(tick), step, decimal_separator), font, t.text_muted);
    const float w = layout->width();
    // The inner max keeps the upper bound from falling below x0 when a label is wider than the
    // ruler, as std::clamp requires.
    const float left = std::clamp(x - w * 0.5f, x0, std::max(x1 - w, x0));
    // Drops a label closer than 8 points to the last one painted; its tick mark is already drawn.
    if (left < last_right + 8.0f) continue;
    p.text_layout({left, top + 7.0f}, layout);
    last_right = left + w;
  }
}

}  // namespace wenlo_studio_kit::waveform_preview
