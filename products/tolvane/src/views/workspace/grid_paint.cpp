/*
 * Draws one frame of the grid as layers, from the background up to the playhead, so later layers
 * cover earlier ones. Time becomes x through x_of_time on the content rectangle, whose left edge
 * is 0 ms, and a piece becomes a lane through lane_of. The painters share a Frame of references
 * and precomputed heights and change no view state. Bars and hits are limited to the visible span,
 * which keeps a long score cheap to draw.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "tolvane_views/piece_color.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "tolvane_views/workspace/gridinput.hpp"

namespace tolvane_views::grid {
namespace {

using namespace wenlo_kit;
using score_core::DrumScoreEvent;

// The first event at or after t; events are sorted by time.
std::vector<DrumScoreEvent>::const_iterator first_at(const std::vector<DrumScoreEvent>& events, double t) {
  return std::lower_bound(events.begin(), events.end(), t,
                          [](const DrumScoreEvent& e, double v) { return static_cast<double>(e.timestamp_ms) < v; });
}

void diamond(Painter& p, Vec2 c, float h, Color32 fill, Stroke stroke) {
  p.path({{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}}, true, fill, stroke);
}

// Holds references to the arguments of paint_groove_grid, so it must not outlive that call.
struct Frame {
  Painter& p;
  const Rect& content;
  const Rect& visible;
  const PaintInput& in;
  float lanes_top, lanes_bottom, strip_top;

  float x_of(double t) const { return x_of_time(content.left(), in.timing.content_width, t, in.timing.total_ms); }
  // Centre of the lane; hit_at_pointer uses the same formula, so change both together or clicks
  // miss the drawn hits.
  float lane_y(int lane) const { return lanes_top + (static_cast<float>(lane) + 0.5f) * in.metrics.lane_height; }
  void hline(float y, Stroke s) const { p.line_segment({visible.left(), y}, {visible.right(), y}, s); }
};

void paint_background(const Frame& f) {
  const Theme& t = f.in.theme;
  const float top = f.content.top();
  f.p.rect_filled(Rect{{f.visible.left(), top}, {f.content.right(), top + kHeaderStripHeight}}, {}, t.bg);
  f.hline(top + kHeaderStripHeight, Stroke{1.0f, t.border});
  const Color32 zebra = Color32::from_rgba_unmultiplied(148, 163, 184, t.dark ? 10 : 14);
  const Stroke separator{0.8f, t.border.linear_multiply(0.4f)};
  const float lh = f.in.metrics.lane_height;
  // Ten lanes, matching the division by 10 in grid_metrics and the last lane index 9 used for
  // input.
  for (int i = 0; i < 10; ++i) {
    const float lane_top = f.lanes_top + static_cast<float>(i) * lh;
    if (i % 2 == 1) f.p.rect_filled(Rect{{f.visible.left(), lane_top}, {f.visible.right(), lane_top + lh}}, {}, zebra);
    f.hline(lane_top + lh, separator);
  }
  f.p.rect_filled(Rect{{f.visible.left(), f.strip_top}, {f.visible.right(), f.content.bottom()}}, {},
                  t.bg.linear_multiply(0.92f));
  f.hline(f.strip_top, Stroke{1.0f, t.border});
}

// Bars from bar 1 are labelled; the bars before it are counted back from it and cut at 0 ms, and
// get their beat and step lines but neither a bar line nor a label, over a tint that marks the
// time before bar 1 (a pickup or silence).
void paint_bars(const Frame& f) {
  const Theme& t = f.in.theme;
  const GridTiming& g = f.in.timing;
  const auto signature = f.in.score.time_signature;
  const float top = f.content.top(), bottom = f.content.bottom(), left = f.content.left();
  // A zero numerator counts as one beat, which avoids dividing by zero here and in beat_of_meter.
  const float beats_per_bar = signature.numerator == 0 ? 1.0f : static_cast<float>(signature.numerator);
  const float beat_width = g.bar_width / beats_per_bar;
  const Stroke bar_line{1.1f, t.border};
  const Stroke beat_line{0.9f, t.border.linear_multiply(0.45f)};
  const Stroke sub_line{0.6f, t.border.linear_multiply(0.22f)};
  const auto subdivisions = static_cast<float>(g.subdivisions);
  const double measure = std::max(g.measure_ms, 1.0);
  // A lead of 500 ms in a 2000 ms measure is a quarter bar, so bar 1 starts 39 points in when bars
  // are 156 wide.
  const float bar_one_x = left + static_cast<float>(g.lead_ms / measure) * g.bar_width;
  if (bar_one_x > f.visible.left()) {
    const Color32 before = Color32::from_rgba_unmultiplied(148, 163, 184, t.dark ? 14 : 22);
    f.p.rect_filled(Rect{{f.visible.left(), top}, {std::min(bar_one_x, f.visible.right()), bottom}}, {}, before);
  }
  // Bar j + 1 starts at bar_one_x + j bar widths.
  const float earliest = -std::ceil(static_cast<float>(g.lead_ms / measure) - 1e-4f);
  // A quarter-bar lead gives earliest = -1, one partial bar before bar 1; the small epsilon stops
  // rounding above a whole number from adding a further bar. Bars left of the visible span are
  // skipped.
  const float first = std::max(std::floor((f.visible.left() - bar_one_x) / g.bar_width), earliest);
  const float last =
      std::min(static_cast<float>(g.bars), std::ceil((f.visible.right() - bar_one_x) / g.bar_width) + 1.0f);
  // The tolerance keeps a line that falls on 0 ms from being lost to rounding.
  const float cut = left - 0.01f;
  const FontId label_font = FontId::monospace(9.5f);
  // Outside x/4 the beats of the numerator are not where hits snap (6/8 snaps quarter beats),
  // so the finer lines are drawn at the snapping step from each bar start.
  const bool quarter_meter = signature.denominator == 4;
  const double step_ms = g.subdivision_ms;
  const float step_width = static_cast<float>(static_cast<double>(g.bar_width) * step_ms / measure);
  const double beat_of_meter = measure / beats_per_bar;
  const auto sub = [&](float sx) {
    if (sx >= cut) f.p.line_segment({sx, top + kHeaderStripHeight}, {sx, f.lanes_bottom}, sub_line);
  };
  for (float j = first; j < last; j += 1.0f) {
    const float x = bar_one_x + j * g.bar_width;
    if (j >= 0.0f) {
      f.p.line_segment({x, top}, {x, bottom}, bar_line);
      f.p.text({x + 5.0f, top + 4.0f}, Align2::left_top(), "Bar " + std::to_string(static_cast<std::uint64_t>(j) + 1),
               label_font, t.text_muted);
    } else if (x >= cut) {
      f.p.line_segment({x, top + kHeaderStripHeight}, {x, bottom}, beat_line);
    }
    // Starts at 1 because the line at the bar's own start is drawn above.
    for (float k = 1.0f; k < beats_per_bar; k += 1.0f) {
      const float bx = x + k * beat_width;
      if (bx >= cut) f.p.line_segment({bx, top + kHeaderStripHeight}, {bx, bottom}, beat_line);
    }
    if (quarter_meter) {
      // Steps are left out when a beat is narrower than 26 points, where they would crowd
      // together, or has a single step.
      if (beat_width < 26.0f || g.subdivisions < 2) continue;
      for (float k = 1.0f; k < beats_per_bar * subdivisions; k += 1.0f) {
        // Multiples of the subdivision count already have beat lines: with 4, k = 4 and 8 are
        // skipped.
        if (std::fmod(k, subdivisions) == 0.0f) continue;
        sub(x + k * beat_width / subdivisions);
      }
      continue;
    }
    if (step_width * subdivisions < 26.0f) continue;
    for (double k = 1.0; k * step_ms < measure - 0.01; k += 1.0) {
      const double at = k * step_ms;
      const double beats = at / beat_of_meter;
      // With a 1500 ms measure of six beats, a beat lasts 250 ms; at 125 ms steps k = 2 lands on a
      // beat and is skipped, while k = 1 is drawn.
      if (std::abs(beats - std::round(beats)) * beat_of_meter < 0.01) continue;  // a beat line is there
      sub(x + static_cast<float>(k) * step_width);
    }
  }
}

void paint_hits(const Frame& f) {
  const Theme& t = f.in.theme;
  const GridTiming& g = f.in.timing;
  const float width = std::max(g.content_width, 1.0f);
  // The range reaches 16 points past both edges, so hits centred just outside still show the part
  // that overlaps the view. Rounding goes outwards for the same reason.
  const double start =
      std::floor(std::clamp((f.visible.left() - 16.0f - f.content.left()) / width, 0.0f, 1.0f) * g.total_ms);
  const double end = std::ceil(std::clamp((f.visible.right() + 16.0f - f.content.left()) / width, 0.0f, 1.0f) * g.total_ms);
  const float lh = f.in.metrics.lane_height;
  // Keeps diamonds inside their lane: a 20-point lane caps h at 6.8, so the full-velocity 6.6
  // still fits.
  const float half_cap = std::min(0.34f * lh, 7.5f);
  const float stem_base = f.content.bottom() - 3.0f;
  const auto& events = f.in.score.events;
  const auto& selection = f.in.state.selection;
  for (auto it = first_at(events, start); it != events.end() && static_cast<double>(it->timestamp_ms) <= end; ++it) {
    const int lane = lane_of(it->piece);
    if (lane < 0) continue;
    const Vec2 c{f.x_of(static_cast<double>(it->timestamp_ms)), f.lane_y(lane)};
    const Color32 color = piece_color(it->piece, t.dark);
    const bool selected = selection.count(it->id) != 0;
    // Velocities up to 19 draw alike, since 0.15 is the floor; 64 gives v = 0.504 and h = 5.1
    // before the cap.
    const float v = std::clamp(static_cast<float>(it->velocity) / 127.0f, 0.15f, 1.0f);
    const float h = std::fmin(3.6f + 3.0f * v, half_cap);
    const bool ghost = it->articulation == score_core::DrumArticulation::Ghost;
    diamond(f.p, c, h, color.linear_multiply(ghost ? 0.45f : 0.88f), selected ? Stroke{2.0f, t.text} : Stroke{1.0f, color});
    // velocity_strip inverts this with the same 3 and 8 point insets; they have to stay equal or
    // the knob leaves the pointer.
    const Vec2 knob{c.x, stem_base - v * (f.in.metrics.strip_height - 8.0f)};
    f.p.line_segment({c.x, stem_base}, knob, selected ? Stroke{2.5f, t.accent} : Stroke{1.6f, color.linear_multiply(0.85f)});
    f.p.circle_filled(knob, selected ? 3.2f : 2.3f, selected ? t.text : color);
  }
}

void paint_drag_preview(const Frame& f) {
  const auto& drag = f.in.views.hit_drag;
  if (!drag || !drag->moved) return;
  const Theme& t = f.in.theme;
  // Several hits dragged within their source lane keep their own pieces; once the target lane
  // differs, they all preview in it.
  const bool own_pieces = drag->target_piece == drag->source_piece && drag->items.size() != 1;
  std::unordered_map<std::string_view, DrumKitPiece> pieces;
  if (own_pieces) {
    // The keys view the ids held by the score, which stays untouched while the map lives.
    for (const auto& e : f.in.score.events) pieces.emplace(e.id, e.piece);
  }
  const float h = std::max(0.92f * std::min(0.34f * f.in.metrics.lane_height, 7.5f), 4.5f);
  for (const auto& item : drag->items) {
    // moved_time uses the same last-millisecond limit as the drop, so the preview stops at the
    // grid's end too.
    const std::uint64_t time = gridinput::moved_time(item.from_ms, drag->delta_ms, f.in.timing.total_ms);
    DrumKitPiece piece = drag->target_piece;
    if (own_pieces) {
      if (auto found = pieces.find(item.id); found != pieces.end()) piece = found->second;
    }
    const int lane = lane_of(piece);
    if (lane < 0) continue;
    diamond(f.p, {f.x_of(static_cast<double>(time)), f.lane_y(lane)}, h, piece_color(piece, t.dark).linear_multiply(0.35f),
            Stroke{1.8f, t.accent});
  }
}

void paint_playhead(const Frame& f) {
  const Theme& t = f.in.theme;
  const double position = static_cast<double>(f.in.view.project->playback_position_ms);
  const float x = f.x_of(position);
  // The 8-point slack covers the marker, which reaches 5.5 points to either side of the line.
  if (x < f.visible.left() - 8.0f || x > f.visible.right() + 8.0f) return;
  const float top = f.content.top(), bottom = f.content.bottom();
  f.p.line_segment({x, top}, {x, bottom}, Stroke{4.0f, t.accent.linear_multiply(0.22f)});
  f.p.line_segment({x, top}, {x, bottom}, Stroke{1.5f, t.accent});
  f.p.path({{x - 5.5f, top + 2.0f}, {x + 5.5f, top + 2.0f}, {x, top + 10.5f}}, true, t.accent, Stroke::none());
}

}  // namespace

void paint_groove_grid(Painter& painter, const Rect& content, const Rect& visible, const PaintInput& in) {
  const float top = content.top();
  const Frame f{painter, content, visible, in, in.metrics.lanes_top(top), in.metrics.lanes_bottom(top),
                in.metrics.strip_top(top)};
  paint_background(f);
  paint_bars(f);
  paint_hits(f);
  paint_drag_preview(f);
  paint_playhead(f);
}

}  // namespace tolvane_views::grid
