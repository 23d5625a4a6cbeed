/*
 * Turns pointer input over the score page into selection changes, queued actions, and the state of
 * a drag, marquee, insert preview or context menu. score_view_input runs the frame: it gathers a
 * Pass, refreshes the preview, then goes on to a context menu, a click, or the begin, update and
 * finish steps of a gesture, whose state waits in ViewsState between frames. Hit tests use page
 * coordinates, which are screen positions less the origin. follow_scroll reads the same gesture
 * state, so the page does not scroll by itself during a drag.
 */
#include "tolvane_views/score/score_input.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_views/score/score_metrics.hpp"
#include "wenlo_kit/components/drag_start.hpp"
#include "wenlo_kit/ui/frame_input.hpp"

namespace tolvane_views::score {
namespace {

using namespace wenlo_kit;
using score_core::DrumScore;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;

// A drag has to go farther than this from its press before it moves hits; a wobble of 3 leaves
// them alone.
constexpr float kMoveThreshold = 4.0f;
// A marquee selects nothing if neither side is longer than this; one of 20 by 2 still counts.
constexpr float kMarqueeMinimum = 4.0f;

struct Pass {
  const ScoreLayout& layout;
  const DrumScore& score;
  tolvane_app_core::UiState& state;
  ViewsState& views;
  tolvane_app_core::ActionList& actions;
  // Shift, Command or Ctrl is held: a click flips one hit and a marquee adds to the selection.
  bool toggle;
  // Alt is held: drags and double clicks stop snapping to the grid, and the insert preview shows.
  bool alt;
  float b() const { return layout.metrics.staff_space; }
  DrumKitPiece pencil() const { return state.insert_piece; }
};

// Starts a hit drag if the press is on a hit, otherwise a marquee, and closes an open context menu
// either way.
void begin_gesture(Pass& p, Vec2 q) {
  p.views.score_context_menu.reset();
  if (const LayoutNote* note = note_at_point(p.layout, q.x, q.y, p.b())) {
    // Dragging an unselected hit makes it the whole selection; dragging a selected one takes the
    // others along.
    if (p.state.selection.count(note->id) == 0) p.state.selection = {note->id};
    HitDrag drag;
    drag.anchor_id = note->id;
    drag.ids = p.state.selection;
    for (const auto& id : drag.ids) {
      if (auto entry = drag_entry_for_id(p.score, id)) drag.items.push_back(std::move(*entry));
    }
    drag.press = q;
    drag.source_piece = drag.target_piece = note->piece;
    p.views.score_drag = std::move(drag);
    return;
  }
  p.views.score_marquee = ScoreMarquee{q, q, p.toggle ? kMarqueeAdding : kMarqueeReplacing};
}

void update_gesture(Pass& p, Vec2 c) {
  if (!p.views.score_drag) {
    if (p.views.score_marquee.state != kMarqueeNone) p.views.score_marquee.end = c;
    return;
  }
  HitDrag& drag = *p.views.score_drag;
  // Once set it stays set, so coming back near the press does not turn the drag into a still
  // press.
  if ((c - drag.press).length() > kMoveThreshold) drag.moved = true;
  if (!drag.moved) return;
  const MeasureLayout* m = measure_at_point(p.layout, c.x, c.y);
  // Outside the measures the last shift and piece are kept.
  if (m == nullptr) return;
  const std::uint64_t t = time_at_x(p.layout, *m, c.x, !p.alt);
  for (const auto& item : drag.items) {
    // The hit that was grabbed sets the shift for all: if it starts at 1000 ms and the pointer is
    // at 1250, each moves by 250. Both sides are made signed first, so a move to the left comes
    // out negative.
    if (item.id == drag.anchor_id) drag.delta_ms = static_cast<std::int64_t>(t) - static_cast<std::int64_t>(item.from_ms);
  }
  const DrumKitPiece piece = piece_for_staff_y(*m, c.y, drag.target_piece, p.b());
  // The sound is queued on a change of piece only, not on each frame of the drag.
  if (piece != drag.target_piece) {
    drag.target_piece = piece;
    push_ui_action(p.actions, a::Audition{p.state.insert_velocity, piece, p.state.insert_articulation});
  }
}

// The last millisecond inside the final measure: an end of 8000 gives 7999. An empty layout gives
// 0.
std::uint64_t last_ms(const ScoreLayout& layout) {
  if (layout.measures.empty()) return 0;
  return base_core::saturating_cast<std::uint64_t>(std::max(layout.measures.back().end_ms - 1.0, 0.0));
}

void finish_gesture(Pass& p) {
  if (p.views.score_drag) {
    const HitDrag drag = std::move(*p.views.score_drag);
    p.views.score_drag.reset();
    // A drag brought back to its own time and piece queues no move.
    if (drag.moved && (drag.delta_ms != 0 || drag.target_piece != drag.source_piece)) {
      push_ui_action(p.actions, a::MoveHits{moved_note_entries(drag, p.score, last_ms(p.layout))});
    }
  }
  // Taking the marquee out resets it on every path below, including the early returns.
  const ScoreMarquee mq = std::exchange(p.views.score_marquee, ScoreMarquee{});
  if (mq.state == kMarqueeNone) return;
  // The corners are sorted because a marquee may be drawn upwards or to the left.
  const Rect r{{std::min(mq.start.x, mq.end.x), std::min(mq.start.y, mq.end.y)},
               {std::max(mq.start.x, mq.end.x), std::max(mq.start.y, mq.end.y)}};
  if (r.width() <= kMarqueeMinimum && r.height() <= kMarqueeMinimum) return;
  if (mq.state != kMarqueeAdding) p.state.selection.clear();
  for (const auto& m : p.layout.measures) {
    for (const auto& n : m.notes) {
      // A hit is caught by its centre point; touching the edge of its head is not enough.
      if (r.contains({n.x, n.y})) p.state.selection.insert(n.id);
    }
  }
}

void insert_preview(Pass& p, std::optional<Vec2> point) {
  // Cleared on each call, so the preview goes as soon as Alt is released or the pointer has no
  // point.
  p.views.score_hover.reset();
  if (!p.alt || !point) return;
  const MeasureLayout* m = measure_at_point(p.layout, point->x, point->y);
  if (m == nullptr) return;
  // Not snapped, to match the time a double click uses while Alt is held.
  const std::uint64_t t = time_at_x(p.layout, *m, point->x, false);
  const DrumKitPiece piece = piece_for_staff_y(*m, point->y, p.pencil(), p.b());
  // Goes back from the whole millisecond to an x, so the preview sits where a hit at that time
  // would be drawn.
  const auto at = p.layout.x_at_time(static_cast<double>(t));
  const float x = at ? at->x : point->x;
  p.views.score_hover = ScoreHover{m->index, t, x, staff_position_y(*m, staff_position_of(piece), p.b()), piece};
}

// A secondary click: the menu of what lies under the pointer, shown from the next frame.
void open_context_menu(Pass& p, Vec2 screen, Vec2 q) {
  const LayoutNote* note = note_at_point(p.layout, q.x, q.y, p.b());
  // A secondary click on a selected hit keeps the whole selection, so the menu can act on all of
  // it.
  if (note != nullptr && p.state.selection.count(note->id) == 0) p.state.selection = {note->id};
  const MeasureLayout* m = measure_at_point(p.layout, q.x, q.y);
  if (m == nullptr) return;
  ScoreContextMenu menu;
  if (note != nullptr) menu.note_id = note->id;
  // Stays in screen coordinates, unlike q, because the menu's area is placed on the screen.
  menu.screen = screen;
  menu.measure = m->index;
  menu.time_ms = time_at_x(p.layout, *m, q.x, true);
  menu.piece = piece_for_staff_y(*m, q.y, p.pencil(), p.b());
  p.views.score_context_menu = std::move(menu);
}

void primary_click(Pass& p, const Response& response, std::optional<Vec2> point) {
  // Only a double click off the hits adds one; on a hit it falls through and acts as a plain
  // click.
  if (response.double_clicked() && point && note_at_point(p.layout, point->x, point->y, p.b()) == nullptr) {
    if (const MeasureLayout* m = measure_at_point(p.layout, point->x, point->y)) {
      const std::uint64_t t = time_at_x(p.layout, *m, point->x, !p.alt);
      const DrumKitPiece piece = piece_for_staff_y(*m, point->y, p.pencil(), p.b());
      p.state.insert_piece = piece;
      push_ui_action(p.actions, a::AddHit{p.state.insert_velocity, piece, p.state.insert_articulation, t});
    }
    return;
  }
  p.views.score_context_menu.reset();
  if (!point) return;
  if (const LayoutNote* note = note_at_point(p.layout, point->x, point->y, p.b())) {
    if (p.toggle) {
      // erase returns 0 if the hit was not selected, and then it is added: one click flips it
      // either way.
      if (p.state.selection.erase(note->id) == 0) p.state.selection.insert(note->id);
    } else {
      p.state.selection = {note->id};
    }
    // The clicked hit's piece becomes the one that later inserts lean towards.
    p.state.insert_piece = note->piece;
    push_ui_action(p.actions, a::Audition{note->velocity, note->piece, note->articulation});
    return;
  }
  if (!p.toggle) p.state.selection.clear();
  if (const MeasureLayout* m = measure_at_point(p.layout, point->x, point->y)) {
    push_ui_action(p.actions, a::Seek{time_at_x(p.layout, *m, point->x, false)});
  }
}

}  // namespace

std::optional<DragItem> drag_entry_for_id(const DrumScore& score, const std::string& id) {
  for (const auto& e : score.events) {
    if (e.id == id) return DragItem{e.id, e.timestamp_ms};
  }
  return std::nullopt;
}

std::vector<tolvane_app_core::HitMove> moved_note_entries(const HitDrag& drag, const DrumScore& score,
                                                          std::uint64_t last) {
  // The count is the selection's when the drag began, even if some of its ids had no hit.
  return tolvane_app_core::drag_moves(drag.items, drag.delta_ms, drag.target_piece, drag.source_piece, drag.ids.size(),
                                      score, last);
}

// Returns the scroll position to jump to, or nothing if the page should stay where it is.
std::optional<float> follow_scroll(const ScoreLayout& layout, tolvane_app_core::UiState& state, ViewsState& views,
                                   const FollowInput& in) {
  if (!in.playing) views.score_follow_detached = false;
  std::optional<float> target;
  const bool busy = views.score_press.armed != 0 || views.score_drag || views.score_marquee.state != kMarqueeNone;
  if (!in.placeholder && in.auto_scroll && !busy) {
    if (auto at = layout.x_at_time(static_cast<double>(in.position_ms))) {
      const MeasureLayout& m = layout.measures[at->measure];
      const float y = views.score_scroll_y;
      // The measure must clear both edges by 12: at scroll 100 with a view 400 high, it has to lie
      // between 112 and 488.
      const bool off_view = m.top < y + 12.0f || m.bottom > y + in.view_height - 12.0f;
      bool jump = false;
      if (in.playing) {
        // While playing, jumps on entering another system or when the measure is out of view,
        // unless following is detached.
        jump = !views.score_follow_detached && !(state.score_follow_system == m.system && !off_view);
      } else {
        // While stopped, only a changed position brings the page back, so it can be scrolled away
        // from the playhead.
        jump = off_view && views.score_last_position != in.position_ms;
      }
      if (jump) {
        state.score_follow_system = m.system;
        target = std::max(m.top - 36.0f, 0.0f);
      }
    }
  }
  // Stored even when no jump was allowed, so a position change made during a drag causes no late
  // jump once playback is stopped.
  views.score_last_position = in.position_ms;
  return target;
}

void score_view_input(Ui& ui, Vec2 origin, const Response& response, const ScoreLayout& layout,
                      const DrumScore& score, const tolvane_app_core::ViewModel& view,
                      tolvane_app_core::UiState& state, tolvane_app_core::ActionList& actions) {
  Context& ctx = ui.ctx();
  const FrameInput& input = ctx.input();
  ViewsState& views = views_state(state);
  const Modifiers mods = input.modifiers();
  Pass p{layout, score, state, views, actions, mods.shift || mods.command || mods.ctrl, mods.alt};
  const auto page = [&](std::optional<Vec2> s) -> std::optional<Vec2> {
    if (!s) return std::nullopt;
    return *s - origin;
  };
  const std::optional<Vec2> interact = input.interact_pos();
  const std::optional<Vec2> point = page(response.hovered() ? input.latest_pos() : interact);

  insert_preview(p, point);

  // The return also passes over score_context_menu_area, which is why a new menu first appears a
  // frame later.
  if (response.secondary_clicked()) {
    if (interact) open_context_menu(p, *interact, *page(interact));
    return;
  }

  // Both ends of the drag are given at once, so the three steps run in this one frame.
  if (auto quick = pointer::drag_start(ui, response, views.score_press)) {
    begin_gesture(p, quick->first - origin);
    update_gesture(p, quick->second - origin);
    finish_gesture(p);
  } else {
    if (response.clicked_with(PointerButton::Primary)) primary_click(p, response, point);
    const bool primary_down = input.button_down(PointerButton::Primary);
    // Begins at the press and not at the current position, so a fast drag still grabs the hit it
    // was pressed on.
    if (response.drag_started() && primary_down && input.press_origin()) begin_gesture(p, *input.press_origin() - origin);
    const bool released = response.drag_stopped() && !primary_down;
    // The release position is applied before the gesture finishes; otherwise the last stretch of
    // movement would be lost.
    if (interact && ((primary_down && response.dragged()) || released)) update_gesture(p, *interact - origin);
    if (released) finish_gesture(p);
  }
  score_context_menu_area(ui, view, state, actions);
}

}  // namespace tolvane_views::score
