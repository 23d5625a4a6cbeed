/*
 * Turns a normalized score into a time grid and a list of measures, each with a bar number, a time
 * window and a range of event indices. chart_measures takes its slot and measure lengths from
 * layout_grid, then makes two passes: one sets the times of each measure, the other walks the
 * events once and hands them out. The events must be in time order, since the first and last hits
 * fix the range of bars and the walk never steps back.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base_core/numeric.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

namespace {

constexpr std::array<std::uint8_t, 6> kSubdivisions = {1, 2, 3, 4, 6, 8};

}  // namespace

LayoutGrid layout_grid(const score_core::DrumScore& normalized, std::uint8_t grid_index) {
  LayoutGrid grid;
  // An index past the end of the table uses its last entry, so 9 gives 8 subdivisions.
  grid.subdivisions = kSubdivisions[std::min<std::size_t>(grid_index, kSubdivisions.size() - 1)];
  grid.measure_ms = std::fmax(normalized.measure_ms(), 1.0);
  // A 500 ms beat with 4 subdivisions gives 125 ms slots.
  grid.grid_ms = std::fmax(normalized.beat_ms() / grid.subdivisions, 1.0);
  return grid;
}

Chart chart_measures(const score_core::DrumScore& s, std::uint8_t grid_index, std::uint64_t limit) {
  Chart chart;
  chart.grid = layout_grid(s, grid_index);
  // Half a slot: whole-millisecond times fall a fraction before most bar lines.
  const double lead = chart.grid.grid_ms / 2.0;
  std::int64_t first = 1;
  std::int64_t last = 1;
  if (s.events.empty()) {
    // An empty score still gets one measure, and the cap at half the signed range keeps last -
    // first + 1 from overflowing.
    last = static_cast<std::int64_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(s.measure_count(), 1),
                                                             std::numeric_limits<std::int64_t>::max() / 2));
  } else {
    first = s.first_bar(lead);
    last = std::max<std::int64_t>(s.bar_at(static_cast<double>(s.events.back().timestamp_ms), lead), 1);
  }
  chart.spanned = static_cast<std::uint64_t>(last - first) + 1;
  // spanned keeps the full length while count is cut to the limit, so a caller can tell that the
  // chart was shortened.
  const std::uint64_t count = std::clamp<std::uint64_t>(chart.spanned, 1, std::max<std::uint64_t>(limit, 1));

  const auto& meter = s.time_signature;
  // 6/8, 9/8 and 12/8 get a 36-tick unit; 3/8 fails the numerator test and keeps kTicksPerBeat.
  const bool compound = meter.denominator == 8 && meter.numerator >= 4 && meter.numerator % 3 == 0;
  const std::uint32_t unit_ticks = compound ? 36 : kTicksPerBeat;
  const double beat = std::fmax(s.beat_ms(), 1.0);
  const std::uint32_t full_ticks = std::max<std::uint32_t>(
      base_core::round_saturating<std::uint32_t>(
          score_core::TimeSignature::quarter_beats_per_measure(meter.numerator, meter.denominator) * kTicksPerBeat),
      1);
  chart.measures.resize(count);
  for (std::uint64_t k = 0; k < count; ++k) {
    ChartMeasure& m = chart.measures[k];
    m.bar = first + static_cast<std::int64_t>(k);
    if (m.bar == 0) {
      // The pickup begins on the beat of its first hit.
      const double bar_one = static_cast<double>(s.bar_one_ms);
      const double early = bar_one - static_cast<double>(s.events.front().timestamp_ms) - lead;
      const double unit_ms = beat * unit_ticks / kTicksPerBeat;
      // The lead-in is rounded up to whole units: with 500 ms units, a first hit 700 ms early
      // gives ceil(1.4) = 2 units. The next line holds the pickup to one full measure.
      const double units = std::fmax(std::ceil(early / unit_ms), 1.0);
      const double ticks = std::fmin(units * unit_ticks, static_cast<double>(full_ticks));
      m.ticks = base_core::saturating_cast<std::uint32_t>(ticks);
      m.end_ms = bar_one;
      m.start_ms = bar_one - ticks * beat / kTicksPerBeat;
    } else {
      m.start_ms = s.bar_start_ms(m.bar);
      m.end_ms = m.start_ms + chart.grid.measure_ms;
    }
  }
  std::size_t e = 0;
  for (std::uint64_t k = 0; k < count; ++k) {
    ChartMeasure& m = chart.measures[k];
    m.first_event = e;
    while (e < s.events.size()) {
      const std::int64_t bar = s.bar_at(static_cast<double>(s.events[e].timestamp_ms), lead);
      // The last spanned measure takes all the remaining events. In a shortened chart the test
      // still holds for the last measure kept, so later events belong to none.
      if (bar > m.bar && k + 1 < chart.spanned) break;
      ++e;
    }
    m.end_event = e;
  }
  return chart;
}

}  // namespace tolvane_engine
