/*
 * Tracks which widget has keyboard focus and moves it by key. begin_frame turns key presses into
 * one pending move, widgets register their rectangles during the pass, and end_frame carries the
 * move out once all candidates are known. Filters let the focused widget keep Tab, arrows or
 * Escape for itself, and take effect one frame after they are set.
 */
#include "wenlo_kit/ui/focus_manager.hpp"

#include <cmath>
#include <limits>

namespace wenlo_kit {

bool FocusManager::has_or_had_focus(WidgetId id) const {
  if (focused_) return *focused_ == id;
  return last_frame_ && *last_frame_ == id;
}

void FocusManager::request(WidgetId id) {
  // An explicit request overrides a move the keys asked for in this frame.
  pending_ = FocusMove::None;
  give(id);
}

void FocusManager::give(WidgetId id) {
  if (!focused_ || *focused_ != id) filter_ = {};
  focused_ = id;
  given_this_frame_ = true;
  by_pointer_ = false;
}

void FocusManager::give_by_pointer(WidgetId id) {
  // Clicking a widget that already had focus from the keyboard does not turn it into pointer
  // focus.
  const bool kept = focused_ && *focused_ == id && !by_pointer_;  // a keyboard focus clicked again
  give(id);
  by_pointer_ = !kept;
}

void FocusManager::surrender(WidgetId id) {
  if (focused_ && *focused_ == id) {
    focused_.reset();
    filter_ = {};
    text_input_ = false;
  }
}

void FocusManager::clear() {
  focused_.reset();
  filter_ = {};
  text_input_ = false;
}

void FocusManager::set_filter(WidgetId id, FocusFilter filter) {
  // A widget that has just gained focus cannot set a filter yet; it must have held focus in the
  // last frame too.
  if (is_focused(id) && last_frame_ && *last_frame_ == id) {
    filter_ = filter;
    filter_owner_ = id;
  }
}

void FocusManager::note_text_input(WidgetId id) {
  if (is_focused(id)) text_owner_ = id;
}

void FocusManager::register_focusable(WidgetId id, const Rect& rect) { focusables_.push_back(Focusable{id, rect}); }

void FocusManager::begin_frame(const FrameInput& input) {
  last_frame_ = focused_;
  given_this_frame_ = false;
  // A filter belongs to the widget that set it last frame, and only while it keeps focus.
  const FocusFilter filter = focused_ && filter_owner_ && *filter_owner_ == *focused_ ? filter_ : FocusFilter{};
  held_ = filter;
  // True if the focused widget noted text input during the last frame; the owner is then reset, so
  // it has to be noted again each frame.
  text_input_ = focused_ && text_owner_ == focused_;
  text_owner_.reset();
  filter_ = {};
  filter_owner_.reset();
  frame_move_ = FocusMove::None;
  // If several such keys arrive in one frame, the last unfiltered one decides. Tab works with
  // nothing focused, while arrows and Escape need a focused widget.
  for (const Event& e : input.events()) {
    if (e.kind != Event::Kind::Key || !e.pressed) continue;
    switch (e.key) {
      case Key::Tab:
        if (!filter.tab) frame_move_ = e.modifiers.shift ? FocusMove::Previous : FocusMove::Next;
        break;
      case Key::ArrowUp:
      case Key::ArrowDown:
        if (!filter.vertical_arrows && focused_) frame_move_ = e.key == Key::ArrowUp ? FocusMove::Up : FocusMove::Down;
        break;
      case Key::ArrowLeft:
      case Key::ArrowRight:
        if (!filter.horizontal_arrows && focused_) {
          frame_move_ = e.key == Key::ArrowLeft ? FocusMove::Left : FocusMove::Right;
        }
        break;
      case Key::Escape:
        if (!filter.escape && focused_) frame_move_ = FocusMove::Drop;
        break;
      default:
        break;
    }
  }
  pending_ = frame_move_;
}

// A repeated pass registers its widgets afresh, so end_frame sees those of the final pass.
void FocusManager::begin_pass() { focusables_.clear(); }

namespace {

// Distance along the move and across it; candidates must lie ahead of the focused widget.
std::optional<float> directional_cost(FocusMove move, Vec2 from, Vec2 to) {
  const Vec2 d = to - from;
  float along = 0.0f, across = 0.0f;
  switch (move) {
    case FocusMove::Up: along = -d.y; across = d.x; break;
    case FocusMove::Down: along = d.y; across = d.x; break;
    case FocusMove::Left: along = -d.x; across = d.y; break;
    case FocusMove::Right: along = d.x; across = d.y; break;
    default: return std::nullopt;
  }
  if (along <= 0.5f) return std::nullopt;
  // Sideways distance counts double. Moving down, a widget 40 below and 10 aside costs 60 and
  // beats one straight below at 70.
  return along + 2.0f * std::abs(across);
}

}  // namespace

void FocusManager::end_frame() {
  const auto index_of = [&](WidgetId id) -> int {
    for (std::size_t i = 0; i < focusables_.size(); ++i) {
      if (focusables_[i].id == id) return static_cast<int>(i);
    }
    return -1;
  };
  const int n = static_cast<int>(focusables_.size());
  const int current = focused_ ? index_of(*focused_) : -1;
  if (pending_ != FocusMove::None) by_pointer_ = false;  // a key moves or drops the focus
  switch (pending_) {
    case FocusMove::None:
      break;
    case FocusMove::Drop:
      focused_.reset();
      break;
    case FocusMove::Next:
    case FocusMove::Previous:
      if (n > 0) {
        int next = 0;
        if (current < 0) {
          // Without a focused widget in the list, Next enters at the first and Previous at the
          // last.
          next = pending_ == FocusMove::Next ? 0 : n - 1;
        } else {
          // Wraps at both ends; adding n before subtracting keeps the operand from going negative.
          // With three widgets, Previous from 0 gives 2.
          next = pending_ == FocusMove::Next ? (current + 1) % n : (current + n - 1) % n;
        }
        focused_ = focusables_[static_cast<std::size_t>(next)].id;
      }
      break;
    default:
      if (current >= 0) {
        const Vec2 from = focusables_[static_cast<std::size_t>(current)].rect.center();
        float best = std::numeric_limits<float>::infinity();
        for (const auto& f : focusables_) {
          // Equal costs keep the widget registered first. If nothing lies ahead, the focus stays
          // where it is.
          if (auto cost = directional_cost(pending_, from, f.rect.center()); cost && *cost < best) {
            best = *cost;
            focused_ = f.id;
          }
        }
      }
      break;
  }
  // Focus given in this frame is spared, because its widget may not be drawn until the next one.
  if (pending_ == FocusMove::None && focused_ && !given_this_frame_ && index_of(*focused_) < 0) {
    // The focused widget was not drawn: nothing can show or use its focus any more.
    focused_.reset();
  }
  if (focused_ != last_frame_) {
    filter_ = {};
    filter_owner_.reset();
  }
  pending_ = FocusMove::None;
}

}  // namespace wenlo_kit
