#include <algorithm>
#include <array>
#include <cmath>

#include "base_core/numeric.hpp"
#include "measure_spelling.hpp"
#include "tolvane_engine/layout/score_layout.hpp"

namespace tolvane_engine {

namespace {

constexpr std::array<std::uint8_t, 6> kSubdivisions = {1, 2, 3, 4, 6, 8};
constexpr std::uint64_t kMaxMeasuresPerSystem = 4;

}  // namespace

LayoutGrid layout_grid(const score_core::DrumScore& normalized, std::uint8_t grid_index) {
  LayoutGrid grid;
  grid.subdivisions = kSubdivisions[std::min<std::size_t>(grid_index, kSubdivisions.size() - 1)];
  grid.measure_ms = std::fmax(normalized.measure_ms(), 1.0);
  grid.grid_ms = std::fmax(normalized.beat_ms() / grid.subdivisions, 1.0);
  return grid;
}

std::vector<std::size_t> measure_event_offsets(std::span<const score_core::DrumScoreEvent> events,
                                               std::uint64_t measures, double measure_ms, double grid_ms,
                                               bool drop_past_end) {
  std::vector<std::size_t> begin(measures + 1, 0);
  if (measures == 0) return begin;
  // The slot nearest to the time decides: a hit up to half a slot before a bar line is that bar's
  // first slot, not one past the end of the bar before (whole-millisecond times fall a fraction
  // before most bar lines).
  for (const auto& e : events) {
    const double t = static_cast<double>(e.timestamp_ms);
    const double index = measures < 2 ? 0.0 : std::floor(std::fmax(t + grid_ms / 2.0, 0.0) / measure_ms);
    const auto m = base_core::saturating_cast<std::uint64_t>(index);
    if (drop_past_end && m >= measures) break;
    ++begin[std::min(measures - 1, m) + 1];
  }
  for (std::uint64_t b = 1; b <= measures; ++b) begin[b] += begin[b - 1];
  return begin;
}

ScoreLayout layout_score(const score_core::DrumScore& score, const ScoreLayoutMetrics& metrics) {
  score_core::DrumScore copy = score;
  copy.normalize();

  ScoreLayout out;
  out.metrics = metrics;
  out.page_width = metrics.page_width;
  out.tempo = copy.tempo_bpm;
  out.numerator = copy.time_signature.numerator;
  out.denominator = copy.time_signature.denominator;
  const LayoutGrid grid = layout_grid(copy, metrics.grid_index);
  out.subdivisions = grid.subdivisions;
  out.measure_duration_ms = grid.measure_ms;
  out.grid_duration_ms = grid.grid_ms;
  const double measure_ms = out.measure_duration_ms;

  std::uint64_t n = std::max<std::uint64_t>(copy.measure_count(), 1);
  if (n > kMaxLayoutMeasures) {
    out.truncated_from = n;
    n = kMaxLayoutMeasures;
  }

  const float usable = std::fmax(metrics.page_width - 2.0f * metrics.side_margin, 320.0f);
  const float target = std::clamp(metrics.scale * 260.0f, 210.0f, 440.0f);
  std::uint64_t per_system = base_core::saturating_cast<std::uint64_t>(std::floor(usable / target));
  per_system = std::clamp<std::uint64_t>(per_system, 1, kMaxMeasuresPerSystem);
  const std::uint64_t system_count = n / per_system + (n % per_system != 0);

  // Events are sorted by time, so each measure's events are a contiguous run of the copy's; past a
  // cut, the remaining events belong to no measure.
  const std::vector<std::size_t> bucket_begin =
      measure_event_offsets(copy.events, n, measure_ms, out.grid_duration_ms, out.truncated_from != 0);

  out.systems.reserve(system_count);
  out.measures.reserve(n);
  for (std::uint64_t s = 0; s < system_count; ++s) {
    const std::uint64_t first = s * per_system;
    const std::uint64_t end = std::min(n, first + per_system);
    const std::uint64_t count = end - first;

    float weight_sum = 0.0f;
    for (std::uint64_t m = first; m < end; ++m) weight_sum += m == 0 ? 1.24f : (m == first ? 1.1f : 1.0f);
    float width = usable;
    if (system_count >= 2 && count < per_system) {
      const float share = static_cast<float>(count) / static_cast<float>(per_system);
      width = std::fmin(usable, std::fmax(share, 0.5f) * usable);
    }

    SystemLayout sys;
    sys.first_measure = first;
    sys.end_measure = end;
    sys.index = s;
    sys.top = metrics.top_margin + static_cast<float>(s) * metrics.system_height;
    sys.bottom = sys.top + metrics.system_height;
    sys.staff_top = sys.top + metrics.staff_offset;
    sys.staff_bottom = sys.staff_top + 4.0f * metrics.staff_space;
    sys.left = metrics.side_margin;

    float x = metrics.side_margin;
    for (std::uint64_t m = first; m < end; ++m) {
      const float weight = m == 0 ? 1.24f : (m == first ? 1.1f : 1.0f);
      const float k = m == 0 ? 5.6f : (m == first ? 3.4f : 1.45f);
      MeasureLayout ml;
      ml.index = m;
      ml.number = m + 1;
      ml.system = s;
      ml.start_ms = static_cast<double>(m) * measure_ms;
      ml.end_ms = static_cast<double>(m + 1) * measure_ms;
      ml.top = sys.top;
      ml.bottom = sys.bottom;
      ml.staff_top = sys.staff_top;
      ml.staff_bottom = sys.staff_bottom;
      ml.x_start = x;
      ml.x_end = x + weight / std::fmax(weight_sum, 1.0f) * width;
      ml.content_left = std::fmin(ml.x_end - 16.0f, ml.x_start + k * metrics.staff_space);
      ml.content_right = std::fmax(ml.x_end - 1.15f * metrics.staff_space, ml.content_left + 8.0f);
      ml.first_in_system = m == first;
      ml.first_of_score = m == 0;
      const std::span<const score_core::DrumScoreEvent> bucket(copy.events.data() + bucket_begin[m],
                                                               bucket_begin[m + 1] - bucket_begin[m]);
      spell_measure(ml, bucket, copy.time_signature, out.subdivisions, out.grid_duration_ms, metrics.staff_space);
      x = ml.x_end;
      out.measures.push_back(std::move(ml));
    }
    sys.right = std::fmin(metrics.page_width - metrics.side_margin, out.measures.back().x_end);
    out.systems.push_back(sys);
  }
  out.total_height = metrics.top_margin + metrics.system_height * static_cast<float>(system_count) + 28.0f;
  out.title = std::move(copy.title);
  return out;
}

std::optional<std::string> layout_truncation_notice(const ScoreLayout& layout) {
  if (layout.truncated_from == 0) return std::nullopt;
  return "The score is too long to show in full: only the first " + std::to_string(layout.measures.size()) +
         " of its " + std::to_string(layout.truncated_from) + " measures are laid out.";
}

}  // namespace tolvane_engine
