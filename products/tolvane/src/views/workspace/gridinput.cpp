/*
 * Turns the pointer's state over the grid into view changes and queued actions: seeking, adding,
 * selecting, moving and deleting hits, and setting velocity. groove_grid_input checks the gestures
 * in a fixed order, with panning first, then a drag of hits, then clicks and presses by region,
 * and an earlier match ends the call. A drag lives in ViewsState between frames as original times
 * plus one shared offset, and becomes a single MoveHits action on release. Geometry converts
 * between pointer positions and times so that tests match what was painted.
 */
#include "tolvane_views/workspace/gridinput.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_views/score/snap_time.hpp"
#include "wenlo_kit/components/drag_start.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/ui/frame_input.hpp"

namespace tolvane_views::gridinput {
namespace {

using namespace wenlo_kit;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;

// In points; a press that stays within it leaves the hits where they are.
constexpr float kMoveThreshold = 3.5f;

// Rounds up so the time window is not narrower than the points asked for: 18 points of an
// 1800-point, 18000 ms grid give 180 ms.
std::uint64_t window_ms(float points, float content_width, double total_ms) {
  return base_core::saturating_cast<std::uint64_t>(std::ceil(points / content_width * total_ms));
}

// Events with start <= timestamp <= end, in score order (events are sorted by time).
template <class Fn>
void each_in(const DrumScore& score, std::uint64_t start, std::uint64_t end, Fn&& fn) {
  const auto& events = score.events;
  auto it = std::lower_bound(events.begin(), events.end(), start,
                             [](const DrumScoreEvent& e, std::uint64_t v) { return e.timestamp_ms < v; });
  for (; it != events.end() && it->timestamp_ms <= end; ++it) fn(*it);
}

HitUnderPointer under(const DrumScoreEvent& e) { return {e.id, e.articulation, e.piece, e.velocity}; }

// Built afresh in each groove_grid_input call and holds references to its arguments.
struct Geometry {
  const Rect& content;
  const grid::GridMetrics& metrics;
  double total_ms;
  double snap_origin_ms;
  float lanes_top, lanes_bottom, strip_top;

  float width() const { return content.width(); }
  // Positions outside the content clamp to its ends; 250 points into a 1000-point, 8000 ms grid is
  // 2000 ms.
  double time_at(float x, double max_frac = 1.0) const {
    const float frac = std::clamp((x - content.left()) / std::max(width(), 1.0f), 0.0f, 1.0f);
    return std::min(static_cast<double>(frac), max_frac) * total_ms;
  }
  float x_of(std::uint64_t t) const {
    return grid::x_of_time(content.left(), width(), static_cast<double>(t), total_ms);
  }
  std::optional<HitUnderPointer> hit(const DrumScore& score, Vec2 p, double max_frac = 1.0) const {
    return hit_at_pointer(score, content, lanes_top, metrics.lane_height, width(), total_ms, time_at(p.x, max_frac),
                          p.x, p.y);
  }
  bool in_lanes(float y) const { return y >= lanes_top && y < lanes_bottom; }
};

std::uint64_t seek_ms(double t) { return base_core::round_saturating<std::uint64_t>(t); }

// The grid's last millisecond, so a moved hit stays inside its last bar.
std::uint64_t last_grid_ms(double total_ms) { return seek_ms(std::max(total_ms - 1.0, 0.0)); }

// On the grid laid from bar 1: its first step at or after 0 ms is the origin.
std::uint64_t snapped(double t, double subdivision_ms, const Geometry& g) {
  return score::snap_time(t, subdivision_ms, g.snap_origin_ms, g.total_ms);
}

// Lane under y while dragging: above the lanes is crash, below is pedal hi-hat.
DrumKitPiece lane_piece_at(float y, const Geometry& g) {
  const float lane = std::floor((y - g.lanes_top) / g.metrics.lane_height);
  // NaN is caught before the cast, since converting it to int is undefined. With 20-point lanes,
  // 47 points down gives 2.35 and so lane 2.
  const int i = std::isnan(lane) || lane < 0.0f ? 0 : static_cast<int>(std::min(lane, 9.0f));
  return grid::LANE_ORDER[static_cast<std::size_t>(i)];
}

void audition(tolvane_app_core::ActionList& actions, const HitUnderPointer& hit) {
  push_ui_action(actions, a::Audition{hit.velocity, hit.piece, hit.articulation});
}

void begin_drag(const HitUnderPointer& hit, Vec2 at, const DrumScore& score, tolvane_app_core::UiState& state,
                ViewsState& views, tolvane_app_core::ActionList& actions) {
  // Pressing a hit outside the selection makes it the whole selection; pressing a selected one
  // keeps the group, so all of it moves.
  if (state.selection.count(hit.id) == 0) state.selection = {hit.id};
  HitDrag drag;
  drag.anchor_id = hit.id;
  drag.ids = state.selection;
  for (const auto& e : score.events) {
    // Start times are copied here and later offsets are applied to them, so repeated frames do not
    // add up.
    if (drag.ids.count(e.id) != 0) drag.items.push_back({e.id, e.timestamp_ms});
  }
  drag.press = at;
  drag.source_piece = drag.target_piece = hit.piece;
  views.hit_drag = std::move(drag);
  state.insert_piece = hit.piece;
  audition(actions, hit);
}

// The drag of selected hits; returns false when the drag is not live this frame.
bool continue_drag(std::optional<Vec2> current, bool released, const Geometry& g, double subdivision_ms,
                   bool free_timing, const DrumScore& score, tolvane_app_core::UiState& state, ViewsState& views,
                   tolvane_app_core::ActionList& actions, Context& ctx) {
  HitDrag& drag = *views.hit_drag;
  // Stays set once passed, so coming back to the press point still counts as a drag.
  if (current && (*current - drag.press).length() > kMoveThreshold) drag.moved = true;
  if (drag.moved && current) {
    ctx.set_cursor(CursorIcon::Grabbing);
    const double t = g.time_at(current->x);
    const std::uint64_t anchor_to =
        free_timing ? seek_ms(std::clamp(t, 0.0, g.total_ms)) : snapped(t, subdivision_ms, g);
    // The anchor alone sets the offset: moved from 1000 to 1125 it gives 125, and a hit at 1300
    // then goes to 1425, keeping the spacing. The casts are signed because a move left is
    // negative.
    for (const auto& item : drag.items) {
      if (item.id != drag.anchor_id) continue;
      drag.delta_ms = static_cast<std::int64_t>(anchor_to) - static_cast<std::int64_t>(item.from_ms);
    }
    const DrumKitPiece piece = lane_piece_at(current->y, g);
    if (piece != drag.target_piece) {
      drag.target_piece = piece;
      push_ui_action(actions, a::Audition{state.insert_velocity, piece, state.insert_articulation});
    }
  }
  if (released) {
    // drag refers into views.hit_drag, so its contents are moved out before the reset destroys
    // them; drag must not be used after that.
    const HitDrag done = std::move(drag);
    views.hit_drag.reset();
    // A drag that ends back at its starting time and lane adds no action.
    if (done.moved && (done.delta_ms != 0 || done.target_piece != done.source_piece)) {
      push_ui_action(actions, a::MoveHits{moved_hit_entries(done, g.total_ms, score)});
    }
  }
  return true;
}

void velocity_strip(Vec2 p, const Geometry& g, const DrumScore& score, tolvane_app_core::UiState& state,
                    const ViewsState& views, tolvane_app_core::ActionList& actions) {
  const double t = g.time_at(p.x);
  const std::uint64_t w = window_ms(16.0f, g.width(), g.total_ms);
  const std::uint64_t t_ms = base_core::saturating_cast<std::uint64_t>(t);
  const DrumScoreEvent* best = nullptr;
  float best_dx = 12.0f;
  each_in(score, t_ms > w ? t_ms - w : 0, base_core::saturating_add(t_ms, w), [&](const DrumScoreEvent& e) {
    const float dx = std::abs(g.x_of(e.timestamp_ms) - p.x);
    // On equal distance the earlier event wins; the second test lets a hit exactly 12 points away
    // count when there is none yet.
    if (dx < best_dx || (best == nullptr && dx <= best_dx)) {
      best = &e;
      best_dx = dx;
    }
  });
  if (best == nullptr) return;
  // Inverse of the knob height in paint_hits: in a 48-point strip 40 are usable, so 20 points up
  // is 0.5, or 63.5, rounded to 64. The 0.02 floor makes 3 the lowest velocity.
  const float level =
      std::clamp((g.content.bottom() - 3.0f - p.y) / std::max(g.metrics.strip_height - 8.0f, 12.0f), 0.02f, 1.0f);
  const auto velocity = static_cast<std::uint8_t>(std::clamp(std::round(level * 127.0f), 1.0f, 127.0f));
  state.selection = {best->id};
  // The gesture number stays the same for the whole press, so a sweep across the strip undoes as
  // one.
  push_ui_action(actions, a::SetHitVelocity{velocity, {best->id}, views.grid_gesture});
}

}  // namespace

std::optional<HitUnderPointer> hit_at_pointer(const DrumScore& score, const Rect& content, float lanes_top,
                                              float lane_height, float content_width, double total_ms, double t,
                                              float x, float y) {
  // The time window just narrows the candidates; the 12-point distance to the diamond's centre
  // decides. Pieces without a lane cannot be hit.
  const std::uint64_t w = window_ms(18.0f, content_width, total_ms);
  const std::uint64_t t_ms = base_core::saturating_cast<std::uint64_t>(std::max(t, 0.0));
  std::optional<HitUnderPointer> best;
  float best_d = 0.0f;
  each_in(score, t_ms > w ? t_ms - w : 0, base_core::saturating_add(t_ms, w), [&](const DrumScoreEvent& e) {
    const int lane = grid::lane_of(e.piece);
    if (lane < 0) return;
    const float ex = grid::x_of_time(content.left(), content_width, static_cast<double>(e.timestamp_ms), total_ms);
    const float ey = lanes_top + (static_cast<float>(lane) + 0.5f) * lane_height;
    const float d = std::hypot(ex - x, ey - y);
    if (d <= 12.0f && (!best || d < best_d)) {
      best = under(e);
      best_d = d;
    }
  });
  return best;
}

std::uint64_t moved_time(std::uint64_t from_ms, std::int64_t delta_ms, double total_ms) {
  return tolvane_app_core::dragged_time(from_ms, delta_ms, last_grid_ms(total_ms));
}

std::vector<tolvane_app_core::HitMove> moved_hit_entries(const HitDrag& drag, double total_ms, const DrumScore& score) {
  return tolvane_app_core::drag_moves(drag.items, drag.delta_ms, drag.target_piece, drag.source_piece,
                                      drag.items.size(), score, last_grid_ms(total_ms));
}

// Returns the sideways pan for this frame, or 0 when the middle button is not panning.
float groove_grid_input(Ui& ui, const Rect& content, const grid::GridMetrics& metrics, const Response& response,
                        const DrumScore& score, tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions,
                        double total_ms, double subdivision_ms, double snap_origin_ms) {
  Context& ctx = ui.ctx();
  const FrameInput& input = ctx.input();
  ViewsState& views = views_state(state);
  const float top = content.top();
  const Geometry g{content, metrics, total_ms, snap_origin_ms, metrics.lanes_top(top), metrics.lanes_bottom(top),
                   metrics.strip_top(top)};
  const bool primary_down = input.button_down(PointerButton::Primary);

  // 1. Middle-button pan (the toolkit drags with the primary button only, so the press on
  // the content is kept here).
  if (input.pressed_this_frame(PointerButton::Middle) && response.contains_pointer) views.grid_panning = true;
  // A pan begins on the content but continues outside it until the button is up.
  if (!input.button_down(PointerButton::Middle)) views.grid_panning = false;
  if (views.grid_panning) {
    ctx.set_cursor(CursorIcon::Grabbing);
    return input.pointer_delta().x;
  }

  // 2. Cursor shapes.
  if (response.hovered()) {
    if (auto hover = input.latest_pos()) {
      if (hover->y < g.lanes_top) {
        ctx.set_cursor(CursorIcon::ResizeHorizontal);
      } else if (views.hit_drag && views.hit_drag->moved) {
        ctx.set_cursor(CursorIcon::Grabbing);
      } else if (g.in_lanes(hover->y) && g.hit(score, *hover, 0.9999)) {
        ctx.set_cursor(CursorIcon::Grab);
      }
    }
  }

  // 3. Scrubbing lasts while the button is held on the content.
  const bool dragging_primary = response.dragged() && primary_down;
  // follow_offset stays idle while this flag is set, so it has to be cleared when the press ends.
  if (!response.is_pointer_button_down_on() && !dragging_primary) views.grid_scrubbing = false;

  // One press-to-release gesture: its edits share an undo entry.
  if (input.pressed_this_frame(PointerButton::Primary) && response.contains_pointer) {
    views.grid_gesture = ++state.last_gesture;
  }

  // 4. Drag begin.
  std::optional<Vec2> begin;
  std::optional<Vec2> current;
  bool released = false;
  // A result here is treated as a drag that begins and ends in this call, so step 6 drops it at
  // once.
  if (auto quick = pointer::drag_start(ui, response, views.grid_press)) {
    begin = quick->first;
    current = quick->second;
    released = true;
  } else if (response.drag_started() && primary_down && input.press_origin()) {
    // The press origin is used because the pointer has already moved away by the time a drag
    // starts; the hit is looked up where the button went down.
    begin = input.press_origin();
    released = response.drag_stopped();
  }
  if (begin && g.in_lanes(begin->y)) {
    // A press off the hits starts no drag and falls through to step 7, where it seeks.
    if (auto hit = g.hit(score, *begin)) {
      views.hit_drag.reset();
      begin_drag(*hit, *begin, score, state, views, actions);
    }
  }

  // 5. Current point.
  if (!current) current = input.interact_pos();
  // A live drag goes on without a point, since a release must still finish it.
  if (!current && !views.hit_drag) return 0.0f;

  // 6. Drag in progress.
  if (views.hit_drag && (dragging_primary || released || response.drag_stopped())) {
    const bool done = released || (response.drag_stopped() && !primary_down);
    continue_drag(current, done, g, subdivision_ms, input.modifiers().alt, score, state, views, actions, ctx);
    return 0.0f;
  }
  if (!current) return 0.0f;

  // 7. No drag: by the region under the point.
  const Vec2 p = *current;
  const double t = g.time_at(p.x);
  const bool pressing = released || dragging_primary;
  const bool primary_click = response.clicked_with(PointerButton::Primary);
  if (p.y < g.lanes_top) {
    if (primary_click || pressing) {
      views.grid_scrubbing = dragging_primary;
      push_ui_action(actions, a::Seek{seek_ms(t)});
    }
    return 0.0f;
  }
  if (p.y >= g.strip_top) {
    if (primary_click || pressing) velocity_strip(p, g, score, state, views, actions);
    return 0.0f;
  }
  // Points between the lanes and the strip do nothing.
  if (!g.in_lanes(p.y)) return 0.0f;
  const float lane_f = std::floor((p.y - g.lanes_top) / metrics.lane_height);
  const auto lane = static_cast<std::size_t>(std::clamp(lane_f, 0.0f, 9.0f));
  const DrumKitPiece piece = grid::LANE_ORDER[lane];
  const auto hit = g.hit(score, p);
  // Hits under the pointer are ignored here: a drag that began on one was handled in step 6, so
  // this one scrubs.
  if (pressing) {
    views.grid_scrubbing = !released;
    push_ui_action(actions, a::Seek{seek_ms(t)});
    return 0.0f;
  }
  const bool any_click = primary_click || response.secondary_clicked() ||
                         response.clicked_with(PointerButton::Middle);
  if (!any_click) return 0.0f;
  // Adding needs an empty spot; a double click on a hit falls through and is handled as a click.
  if (primary_click && response.double_clicked() && !hit) {
    state.insert_piece = piece;
    push_ui_action(actions, a::AddHit{state.insert_velocity, piece, state.insert_articulation,
                                      snapped(t, subdivision_ms, g)});
  } else if (primary_click) {
    if (!hit) {
      state.selection.clear();
      push_ui_action(actions, a::Seek{seek_ms(t)});
      return 0.0f;
    }
    const Modifiers m = input.modifiers();
    if (m.shift || m.command) {
      // erase returns 0 when the hit was not selected, which turns this into a toggle.
      if (state.selection.erase(hit->id) == 0) state.selection.insert(hit->id);
    } else {
      state.selection = {hit->id};
    }
    state.insert_piece = hit->piece;
    audition(actions, *hit);
  } else if (response.secondary_clicked() && hit) {
    // Dropped from the selection first, so the id does not remain there once the hit is gone.
    state.selection.erase(hit->id);
    push_ui_action(actions, a::DeleteHits{{hit->id}});
  }
  return 0.0f;
}

}  // namespace tolvane_views::gridinput
