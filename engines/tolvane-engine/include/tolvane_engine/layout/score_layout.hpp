#pragma once
// The score view's layout: the score's bars from its pickup to its last hit, packed into systems
// that fit the page width without crowding their notes, each spelled into notes, stems, beams,
// flags, rests and tuplets. Screen points, y down.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/layout_records.hpp"
#include "tolvane_engine/domain/measure_rhythm.hpp"

namespace tolvane_engine {

// Longer scores are cut here: a stray hit hours in must not make the view allocate a record
// per measure for all of them on the GUI thread.
inline constexpr std::uint64_t kMaxLayoutMeasures = 10000;

struct ScoreLayoutMetrics {
  float page_width = 960.0f;
  float scale = 1.0f;
  float top_margin = 36.0f;
  float side_margin = 28.0f;
  float staff_space = 9.6f;
  float system_height = 138.0f;
  float staff_offset = 48.0f;
  std::uint8_t grid_index = 3;  // 0..5: 1, 2, 3, 4, 6, 8 subdivisions per beat
  bool operator==(const ScoreLayoutMetrics&) const = default;

  // The view's metrics: width kept in 460..2800, scale in 0.7..1.8, and the staff space, system
  // pitch and staff offset grown with the scale within their own bounds.
  static ScoreLayoutMetrics create(float page_width, float scale, std::uint8_t grid_index);
};

struct SystemLayout {
  std::uint64_t first_measure = 0;
  std::uint64_t end_measure = 0;  // one past the last
  std::uint64_t index = 0;
  float top = 0.0f;
  float bottom = 0.0f;
  float staff_top = 0.0f;
  float staff_bottom = 0.0f;
  float left = 0.0f;
  float right = 0.0f;
  bool operator==(const SystemLayout&) const = default;
};

struct ScoreLayout {
  std::string title;
  std::vector<SystemLayout> systems;
  std::vector<MeasureLayout> measures;
  ScoreLayoutMetrics metrics;
  double measure_duration_ms = 1.0;
  double grid_duration_ms = 1.0;
  float page_width = 0.0f;
  float total_height = 0.0f;
  float tempo = 120.0f;
  std::uint8_t numerator = 4;
  std::uint8_t denominator = 4;
  std::uint8_t subdivisions = 4;
  std::uint64_t bar_one_ms = 0;  // where bar 1 begins
  // Measures the score spans when more than kMaxLayoutMeasures were cut off, else 0.
  std::uint64_t truncated_from = 0;

  // The measure holding a time (the first for earlier times, the last for later ones) and the x of
  // that time in its content range; none without measures.
  struct Position {
    std::uint64_t measure = 0;
    float x = 0.0f;
  };
  std::optional<Position> x_at_time(double time_ms) const;
};

// The x of a time in a measure's note area, time clamped into the measure, evenly within each of
// its beats; and the time at an x, x clamped into the note area.
float measure_x_at(const MeasureLayout& measure, double time_ms);
double measure_time_at(const MeasureLayout& measure, float x);

// The grid a normalized score is laid out on, shared by the score view and the sheet: the
// grid's slots per beat and the lengths of a measure and a slot (each at least 1 ms).
struct LayoutGrid {
  std::uint8_t subdivisions = 4;
  double measure_ms = 1.0;
  double grid_ms = 1.0;
};
LayoutGrid layout_grid(const score_core::DrumScore& normalized, std::uint8_t grid_index);

// One bar of the chart: its number, its span and its share of the normalized score's events
// [first_event, end_event).
struct ChartMeasure {
  std::int64_t bar = 1;      // 0 is the pickup bar
  double start_ms = 0.0;
  double end_ms = 0.0;
  std::uint32_t ticks = 0;   // a pickup's length in rhythm ticks; 0 for a whole measure
  std::size_t first_event = 0;
  std::size_t end_event = 0;
};

// The bars a score is charted in: the pickup bar when a hit comes before bar 1 (from the beat of
// its first hit), then bar 1 on to the last bar that holds a hit (the duration's bars when there
// is none), so that the audio's silent tail gives no bars. An event belongs to the bar that
// holds the grid slot nearest to it.
struct Chart {
  LayoutGrid grid;
  std::vector<ChartMeasure> measures;  // at most the limit asked for, at least one
  std::uint64_t spanned = 1;           // the measures it spans, beyond the limit too
};
Chart chart_measures(const score_core::DrumScore& normalized, std::uint8_t grid_index, std::uint64_t limit);

// One measure as the line breaker sees it, in the page's units.
struct LineMeasure {
  float weight = 1.0f;   // its share of a line: a whole measure weighs 1, a pickup its part of one
  float content = 0.0f;  // the narrowest note area that keeps its onsets apart
};

struct LineStyle {
  float usable = 0.0f;         // the width of a line
  std::uint64_t cap = 4;       // measures a line holds at most
  float inset = 0.0f;          // a measure's frame around its note area
  float opening_inset = 0.0f;  // ... when it opens a line (room for the clef)
  float first_inset = 0.0f;    // ... when it opens the score (clef and time signature)
  float opening_weight = 0.0f; // weight added to a measure that opens a line
  float first_weight = 0.0f;   // ... that opens the score
};

// Lines filled measure by measure while their narrowest widths fit and the cap allows; a
// measure too wide for any line stands alone. The last line then takes measures from the one
// before while that holds two more and they fit, so no lone measure ends the score where two
// lines could share theirs. Each line is shared by weight, no measure below its narrowest; the
// last of several lines, when it holds less than the one before, keeps that line's density (at
// least half the width).
struct LinePlan {
  std::vector<std::uint64_t> starts;  // each line's first measure
  std::vector<float> x_start;         // each measure's extent from its line's left end
  std::vector<float> x_end;
};
LinePlan break_lines(std::span<const LineMeasure> measures, const LineStyle& style);

// Neighbouring onsets of one voice on one system whose noteheads stand closer than the minimum
// spacing (kMinOnsetSpacing staff spaces).
std::uint64_t layout_collisions(const ScoreLayout& layout);

// Lays out a copy of the score; never changes the caller's score and never fails.
ScoreLayout layout_score(const score_core::DrumScore& score, const ScoreLayoutMetrics& metrics);

// The text the view shows when the layout was cut short, or none.
std::optional<std::string> layout_truncation_notice(const ScoreLayout& layout);

}  // namespace tolvane_engine
