#pragma once
// The score view's layout: the score cut into measures, packed into systems that fit the page
// width, each measure spelled into notes, stems, beams, flags and rests. Screen points, y down.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/layout_records.hpp"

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
  // Measures the score spans when more than kMaxLayoutMeasures were cut off, else 0.
  std::uint64_t truncated_from = 0;

  // The measure holding a time and the x of that time in its content range; none without measures.
  struct Position {
    std::uint64_t measure = 0;
    float x = 0.0f;
  };
  std::optional<Position> x_at_time(double time_ms) const;
};

// The grid a normalized score is laid out on, shared by the score view and the sheet: the
// grid's slots per beat and the lengths of a measure and a slot (each at least 1 ms).
struct LayoutGrid {
  std::uint8_t subdivisions = 4;
  double measure_ms = 1.0;
  double grid_ms = 1.0;
};
LayoutGrid layout_grid(const score_core::DrumScore& normalized, std::uint8_t grid_index);

// Where the measures' events begin in a normalized score's events: measure m holds events
// [offsets[m], offsets[m + 1]). An event belongs to the measure whose grid slot is nearest to it
// (grid_ms is one slot); events past the last measure join it, or with drop_past_end belong to none.
std::vector<std::size_t> measure_event_offsets(std::span<const score_core::DrumScoreEvent> events,
                                               std::uint64_t measures, double measure_ms, double grid_ms,
                                               bool drop_past_end = false);

// Lays out a copy of the score; never changes the caller's score and never fails.
ScoreLayout layout_score(const score_core::DrumScore& score, const ScoreLayoutMetrics& metrics);

// The text the view shows when the layout was cut short, or none.
std::optional<std::string> layout_truncation_notice(const ScoreLayout& layout);

}  // namespace tolvane_engine
