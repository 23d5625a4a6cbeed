/*
 * Lays a score out on a page as systems of measures with placed notes. It charts a normalized copy
 * into measures, spells the rhythm of each, derives a weight and a minimum width from that, breaks
 * the measures into lines, and then walks the lines to set the coordinates. The chart, rhythms,
 * sizes and plan positions all share one index per measure, so these lists must stay in step.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_engine/domain/rhythm_spelling.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

namespace {

constexpr std::uint64_t kMaxMeasuresPerSystem = 4;
// A measure's note area in staff spaces in from its bar lines: after the clef and time signature
// of the score's first, after the clef of a line's first, and before its closing bar line.
constexpr float kFirstInset = 5.6f;
constexpr float kOpeningInset = 3.4f;
constexpr float kInset = 1.45f;
constexpr float kEndInset = 1.15f;

}  // namespace

ScoreLayout layout_score(const score_core::DrumScore& score, const ScoreLayoutMetrics& metrics) {
  // The caller's score stays as it was. The spans from hits_of point into this copy's events, so
  // those must not change until the last measure is placed.
  score_core::DrumScore copy = score;
  copy.normalize();

  ScoreLayout out;
  out.metrics = metrics;
  out.page_width = metrics.page_width;
  out.tempo = copy.tempo_bpm;
  out.numerator = copy.time_signature.numerator;
  out.denominator = copy.time_signature.denominator;
  out.bar_one_ms = copy.bar_one_ms;
  const Chart chart = chart_measures(copy, metrics.grid_index, kMaxLayoutMeasures);
  out.subdivisions = chart.grid.subdivisions;
  out.measure_duration_ms = chart.grid.measure_ms;
  out.grid_duration_ms = chart.grid.grid_ms;
  // Set only when the chart was cut short; layout_truncation_notice reads zero as a complete
  // score.
  if (chart.spanned > kMaxLayoutMeasures) out.truncated_from = chart.spanned;
  const std::size_t n = chart.measures.size();
  const float space = metrics.staff_space;

  RhythmMeter meter;
  meter.numerator = out.numerator;
  meter.denominator = out.denominator;
  meter.subdivisions = out.subdivisions;
  meter.beat_ms = std::fmax(copy.beat_ms(), 1.0);
  // A measure without hits, spelled before start_ms and ticks are set, serves as the reference
  // length for the weights below.
  const MeasureRhythm full = measure_rhythm({}, meter);
  std::vector<MeasureRhythm> rhythms(n);
  std::vector<LineMeasure> sizes(n);
  const auto hits_of = [&](const ChartMeasure& m) {
    return std::span<const score_core::DrumScoreEvent>(copy.events.data() + m.first_event, m.end_event - m.first_event);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ChartMeasure& cm = chart.measures[i];
    // meter is reused for each measure, so its start and length must be set before measure_rhythm
    // reads them.
    meter.start_ms = cm.start_ms;
    meter.ticks = cm.ticks;
    rhythms[i] = measure_rhythm(hits_of(cm), meter);
    // A pickup with half the ticks of a full measure gets weight 0.5.
    sizes[i].weight = static_cast<float>(rhythms[i].ticks) / static_cast<float>(full.ticks);
    sizes[i].content = min_content_spaces(rhythms[i], hits_of(cm)) * space;
  }

  // Works on the whole list, so it has to wait until each measure has its rhythm, and it must run
  // before place_rhythm uses them.
  mark_swing_passages(rhythms);
  LineStyle style;
  style.usable = std::fmax(metrics.page_width - 2.0f * metrics.side_margin, 320.0f);
  // A measure is at least this wide on screen; four a line at 100 % in the default window, as on the sheet.
  const float target = std::clamp(metrics.scale * 220.0f, 160.0f, 400.0f);
  // A 1000-wide page with 28 margins leaves 944; at scale 1 that is 944 / 220 = 4.29, so 4
  // measures a line. A 700-wide page gives 644 / 220 = 2.9, so 2.
  style.cap = std::clamp<std::uint64_t>(base_core::saturating_cast<std::uint64_t>(std::floor(style.usable / target)), 1,
                                        kMaxMeasuresPerSystem);
  // These insets add up both sides of a measure and must match the ones used for content_left and
  // content_right below, or lines would be broken for widths the notes don't get.
  style.inset = (kInset + kEndInset) * space;
  style.opening_inset = (kOpeningInset + kEndInset) * space;
  style.first_inset = (kFirstInset + kEndInset) * space;
  style.opening_weight = 0.1f;
  style.first_weight = 0.24f;
  const LinePlan plan = break_lines(sizes, style);

  const std::size_t system_count = plan.starts.size();
  out.systems.reserve(system_count);
  out.measures.reserve(n);
  for (std::size_t s = 0; s < system_count; ++s) {
    const std::size_t first = plan.starts[s];
    // starts holds the first measure of each line, so a line ends where the next begins and the
    // last one ends at n.
    const std::size_t end = s + 1 < system_count ? plan.starts[s + 1] : n;
    SystemLayout sys;
    sys.first_measure = first;
    sys.end_measure = end;
    sys.index = s;
    sys.top = metrics.top_margin + static_cast<float>(s) * metrics.system_height;
    sys.bottom = sys.top + metrics.system_height;
    sys.staff_top = sys.top + metrics.staff_offset;
    sys.staff_bottom = sys.staff_top + 4.0f * space;
    sys.left = metrics.side_margin;
    for (std::size_t m = first; m < end; ++m) {
      const ChartMeasure& cm = chart.measures[m];
      const float k = m == 0 ? kFirstInset : (m == first ? kOpeningInset : kInset);
      MeasureLayout ml;
      ml.index = m;
      // The number is unsigned, so a bar below zero is shown as 0, the same as the pickup.
      ml.number = static_cast<std::uint64_t>(std::max<std::int64_t>(cm.bar, 0));
      ml.system = s;
      ml.start_ms = cm.start_ms;
      ml.end_ms = cm.end_ms;
      ml.top = sys.top;
      ml.bottom = sys.bottom;
      ml.staff_top = sys.staff_top;
      ml.staff_bottom = sys.staff_bottom;
      ml.x_start = metrics.side_margin + plan.x_start[m];
      ml.x_end = metrics.side_margin + plan.x_end[m];
      // In a narrow measure the left edge is pulled back to 16 before the closing bar line, and
      // the right edge is then kept at least 8 beyond it, so the note area never has a zero or
      // negative width.
      ml.content_left = std::fmin(ml.x_end - 16.0f, ml.x_start + k * space);
      ml.content_right = std::fmax(ml.x_end - kEndInset * space, ml.content_left + 8.0f);
      ml.first_in_system = m == first;
      ml.first_of_score = m == 0;
      place_rhythm(ml, rhythms[m], hits_of(cm), space);
      out.measures.push_back(std::move(ml));
    }
    // Measures are appended line by line, so the last one stored is the end of this line.
    sys.right = std::fmin(metrics.page_width - metrics.side_margin, out.measures.back().x_end);
    out.systems.push_back(sys);
  }
  out.total_height = metrics.top_margin + metrics.system_height * static_cast<float>(system_count) + 28.0f;
  out.title = std::move(copy.title);
  return out;
}

// Returns no text for a complete score; otherwise it names both the number of measures laid out
// and the full count kept in truncated_from.
std::optional<std::string> layout_truncation_notice(const ScoreLayout& layout) {
  if (layout.truncated_from == 0) return std::nullopt;
  return "The score is too long to show in full: only the first " + std::to_string(layout.measures.size()) +
         " of its " + std::to_string(layout.truncated_from) + " measures are laid out.";
}

}  // namespace tolvane_engine
