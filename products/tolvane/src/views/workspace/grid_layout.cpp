/*
 * Turns a score, a zoom level and a region size into the grid's measurements, and decides where
 * the grid scrolls during playback. Timing comes first, since whether the content overflows sets
 * the allowance that the heights need. follow_offset runs before the scroll area is shown and
 * after_scroll once it has reported back; they share the scroll position and the detached flag in
 * ViewsState.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_views/workspace/grid.hpp"

namespace tolvane_views::grid {
namespace {

constexpr std::array<std::uint64_t, 6> kSubdivisions{1, 2, 3, 4, 6, 8};

}  // namespace

int lane_of(DrumKitPiece piece) {
  for (std::size_t i = 0; i < LANE_ORDER.size(); ++i) {
    if (LANE_ORDER[i] == piece) return static_cast<int>(i);
  }
  return -1;
}

GridMetrics grid_metrics(float region_height, float allowance) {
  GridMetrics m;
  m.content_height = std::fmax(region_height - allowance, 164.0f);
  // At the 164-point minimum the strip's share is 26.24, raised to 28; the ten lanes split what
  // remains, at least 11 points each.
  m.strip_height = std::clamp(0.16f * m.content_height, 28.0f, 62.0f);
  m.lane_height = std::fmax(m.content_height - kHeaderStripHeight - kStripGap - m.strip_height, 110.0f) / 10.0f;
  return m;
}

GridTiming grid_timing(const score_core::DrumScore& score, tolvane_app_core::QuantizeGrid grid, float region_width,
                       float zoom) {
  GridTiming t;
  t.measure_ms = score.measure_ms();
  t.beat_ms = score.beat_ms();
  const double measure = std::max(t.measure_ms, 1.0);
  // The axis still starts at 0 ms, so hits can go anywhere in the audio, bar 1 or not.
  t.lead_ms = static_cast<double>(score.bar_one_ms);
  const double after_bar_one = static_cast<double>(score.duration_ms) - t.lead_ms;
  // With a lead of 500 ms, a duration of 9000 and a 2000 ms measure, 8500 / 2000 = 4.25 rounds up
  // to 5 bars, so the total is 10500 ms.
  const auto whole = base_core::saturating_cast<std::uint64_t>(std::ceil(std::max(after_bar_one, 0.0) / measure));
  t.bars = std::max<std::uint64_t>(whole, 1);
  t.total_ms = t.lead_ms + static_cast<double>(t.bars) * measure;
  t.subdivisions = kSubdivisions[std::min<std::size_t>(static_cast<std::size_t>(grid), kSubdivisions.size() - 1)];
  t.subdivision_ms = std::max(t.beat_ms / static_cast<double>(t.subdivisions), 1.0);
  // First step at or after 0 ms on a grid laid through bar 1: a lead of 560 with 125 ms steps
  // gives 60.
  t.snap_origin_ms = std::fmod(t.lead_ms, t.subdivision_ms);
  t.view_width = std::fmax(region_width - kHeaderColumnWidth - 2.0f, 220.0f);
  const float zoomed_width = std::clamp(156.0f * zoom, 92.0f, 320.0f);
  const auto spanned = static_cast<float>(t.total_ms / measure);
  const float filling = (t.view_width - kTimeInset) / spanned;
  // Short scores stretch to fill the view. The content then matches the view width, and the extra
  // point below absorbs rounding that would otherwise mark it scrollable.
  t.bar_width = std::isnan(filling) ? zoomed_width : std::max(zoomed_width, filling);
  t.content_width = t.bar_width * spanned;
  t.scrollable = kTimeInset + t.content_width > t.view_width + 1.0f;
  return t;
}

float zoomed(float zoom, float factor) {
  // Written as a negation so that a NaN factor also leaves the zoom unchanged.
  if (!(std::abs(factor - 1.0f) > 0.005f)) return zoom;
  return std::clamp(zoom * factor, 0.5f, 2.5f);
}

float x_of_time(float content_left, float content_width, double t, double total_ms) {
  // 0 / 0 gives NaN, which clamp passes through, so it is mapped to the left edge.
  const double f = std::clamp(t / total_ms, 0.0, 1.0);
  return content_left + static_cast<float>(std::isnan(f) ? 0.0 : f) * content_width;
}

std::optional<float> follow_offset(ViewsState& state, const FollowInput& in) {
  if (!in.playing) state.grid_follow_detached = false;
  std::optional<float> target;
  const bool considered = in.scrollable && in.auto_scroll && !state.grid_scrubbing && state.grid_press.armed == 0 &&
                          !state.hit_drag;
  if (considered) {
    const float x =
        kTimeInset + static_cast<float>(std::min(1.0, static_cast<double>(in.position_ms) / in.total_ms)) * in.content_width;
    const float max_offset = std::max(kTimeInset + in.content_width - in.view_width, 0.0f);
    if (in.playing && !state.grid_follow_detached) {
      // Keeps the playhead 28% in from the left: x = 600 in a 1000-point view scrolls to 320.
      target = std::min(max_offset, std::max(x - 0.28f * in.view_width, 0.0f));
    } else if (!in.playing && state.grid_last_position != in.position_ms) {
      const float margin = std::clamp(0.1f * in.view_width, 20.0f, 64.0f);
      if (state.grid_scroll_x + margin > x || x > state.grid_scroll_x + in.view_width - margin) {
        target = std::min(max_offset, std::max(x - 0.3f * in.view_width, 0.0f));
      }
    }
  }
  // Updated even when following is blocked, so a seek made then does not scroll the view later.
  state.grid_last_position = in.position_ms;
  return target;
}

std::optional<float> after_scroll(ViewsState& state, const ScrollReport& report, const FollowInput& in) {
  if (std::abs(report.pan) > 0.5f && in.scrollable) {
    const float max_offset = std::max(kTimeInset + in.content_width - in.view_width, 0.0f);
    state.grid_scroll_x = std::min(max_offset, std::max(report.offset - report.pan, 0.0f));
    if (in.playing) state.grid_follow_detached = true;
    return state.grid_scroll_x;
  }
  const float before = state.grid_scroll_x;
  state.grid_scroll_x = report.offset;
  if (in.playing) {
    // An offset change that follow_offset did not ask for is taken as the user's and stops
    // following until playback stops.
    if (!report.followed && std::abs(report.offset - before) > 2.0f) state.grid_follow_detached = true;
    if (report.wheel_over_content) state.grid_follow_detached = true;
  }
  return std::nullopt;
}

const score_core::DrumScore& shown_score(const tolvane_engine::ProjectState& project) {
  // Static, so the returned reference stays valid after the call.
  static const score_core::DrumScore placeholder = score_core::DrumScore::new_empty("Untitled Groove", 120.0f, 8);
  return project.score ? *project.score : placeholder;
}

}  // namespace tolvane_views::grid
