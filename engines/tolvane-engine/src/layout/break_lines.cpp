/*
 * Breaks a row of measures into lines and gives each measure its start and end within its line.
 * Lines are first filled greedily by least width, then the last line takes measures from the one
 * before to even out the ending, and finally each line's width is shared out by weight. Positions
 * restart at 0 on each line, and an empty input gives an empty plan.
 */
#include <algorithm>
#include <cmath>

#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

namespace {

// Widths depend on the place in the line: measure 0 uses the first values, another measure opening
// a line uses the opening ones, and the rest use the plain inset with no extra weight.
struct Sizing {
  std::span<const LineMeasure> measures;
  const LineStyle& style;
  float inset(std::size_t i, bool opening) const {
    return i == 0 ? style.first_inset : (opening ? style.opening_inset : style.inset);
  }
  float weight(std::size_t i, bool opening) const {
    return measures[i].weight + (i == 0 ? style.first_weight : (opening ? style.opening_weight : 0.0f));
  }
  float narrowest(std::size_t i, bool opening) const { return inset(i, opening) + measures[i].content; }
};

// Shares `width` among measures [a, b) by weight, raising any below its narrowest to it and
// sharing what is left among the others.
void share_line(const Sizing& z, std::size_t a, std::size_t b, float width, LinePlan& plan) {
  const std::size_t n = b - a;
  std::vector<float> w(n, 0.0f);
  std::vector<bool> fixed(n, false);
  // Each repeat fixes at least one more measure, so the loop ends. Width 100, weights 1, 1, 2 and
  // least widths 40, 10, 10 first give 25, 25, 50; the first is raised to 40, and the next pass
  // shares the other 60 as 20 and 40.
  for (bool changed = true; changed;) {
    changed = false;
    float free_weight = 0.0f;
    float free_width = width;
    for (std::size_t k = 0; k < n; ++k) {
      if (fixed[k]) {
        free_width -= w[k];
      } else {
        free_weight += z.weight(a + k, k == 0);
      }
    }
    // Nothing is left to share once all measures are fixed, and the division below needs a
    // positive weight.
    if (free_weight <= 0.0f) break;
    for (std::size_t k = 0; k < n; ++k) {
      if (fixed[k]) continue;
      // Fixed measures may already need more than the line; the floor of 0 keeps the remaining
      // shares from going negative.
      w[k] = std::fmax(free_width, 0.0f) * z.weight(a + k, k == 0) / free_weight;
      if (w[k] < z.narrowest(a + k, k == 0)) {
        w[k] = z.narrowest(a + k, k == 0);
        fixed[k] = true;
        changed = true;
      }
    }
  }
  float total = 0.0f;
  for (float x : w) total += x;
  // Only a measure wider than any line overflows it: it is drawn at the line's width.
  const float squeeze = total > width && total > 0.0f ? width / total : 1.0f;
  float x = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    plan.x_start[a + k] = x;
    x += w[k] * squeeze;
    plan.x_end[a + k] = x;
  }
}

}  // namespace

LinePlan break_lines(std::span<const LineMeasure> measures, const LineStyle& style) {
  LinePlan plan;
  const std::size_t n = measures.size();
  plan.x_start.assign(n, 0.0f);
  plan.x_end.assign(n, 0.0f);
  if (n == 0) return plan;
  const Sizing z{measures, style};
  // A cap of 0 counts as 1, as a line holds at least one measure.
  const std::uint64_t cap = std::max<std::uint64_t>(style.cap, 1);
  for (std::size_t i = 0; i < n;) {
    plan.starts.push_back(i);
    // The opening measure is taken without a width check, so even one wider than the line gets
    // placed and the loop moves on.
    float used = z.narrowest(i, true);
    std::size_t end = i + 1;
    while (end < n && end - i < cap && used + z.narrowest(end, false) <= style.usable) {
      used += z.narrowest(end, false);
      ++end;
    }
    i = end;
  }
  // The last line takes measures from the one before while that holds two more: the last system
  // is never a lone measure where the two could share theirs.
  for (std::size_t l = plan.starts.size(); l >= 2;) {
    const std::size_t a = plan.starts[l - 1];
    const std::size_t before = a - plan.starts[l - 2];
    if (before < (n - a) + 2) break;
    // The moved measure now opens the line, so the width is summed afresh with its opening inset;
    // if that doesn't fit, the break stays.
    float used = z.narrowest(a - 1, true);
    for (std::size_t k = a; k < n; ++k) used += z.narrowest(k, false);
    if (used > style.usable) break;
    plan.starts[l - 1] = a - 1;
  }
  const std::size_t lines = plan.starts.size();
  for (std::size_t l = 0; l < lines; ++l) {
    const std::size_t a = plan.starts[l];
    const std::size_t b = l + 1 < lines ? plan.starts[l + 1] : n;
    float width = style.usable;
    if (l + 1 == lines && lines >= 2) {
      float here = 0.0f;
      float before = 0.0f;
      for (std::size_t i = a; i < b; ++i) here += measures[i].weight;
      for (std::size_t i = plan.starts[l - 1]; i < a; ++i) before += measures[i].weight;
      // The last line is drawn in proportion to the one before, but at least half wide: weights 2
      // after 3 give two thirds of the usable width, 1 after 4 gives half. A sole line keeps the
      // full width.
      const float share = before > 0.0f ? here / before : 1.0f;
      if (share < 1.0f) width = std::fmin(style.usable, std::fmax(share, 0.5f) * style.usable);
    }
    float narrowest = 0.0f;
    for (std::size_t i = a; i < b; ++i) narrowest += z.narrowest(i, i == a);
    // A shortened last line is widened again to what its measures need, up to the usable width, so
    // share_line doesn't squeeze them without cause.
    width = std::fmax(width, std::fmin(narrowest, style.usable));
    share_line(z, a, b, width, plan);
  }
  return plan;
}

}  // namespace tolvane_engine
