/*
 * Derives the input state of one frame from the previous state and the new raw events. next copies
 * what lasts, such as held buttons and unfinished scrolling, then replays the events in order to
 * find clicks, drags, zoom and scroll. The queries then read that result, and consume_key removes
 * key presses so that later queries no longer find them.
 */
#include "wenlo_kit/ui/frame_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wenlo_kit {

namespace {

// Part of the scroll still to apply that reaches the content this frame: 90 % within 0.1 s.
float smoothing_share(double dt) {
  const double t = std::clamp(dt, 0.0, 0.1);
  // A step of 0.1 s gives 0.9, 0.05 s about 0.68 and 0 s nothing.
  return static_cast<float>(1.0 - std::pow(0.1, t / 0.1));
}

}  // namespace

FrameInput FrameInput::next(const FrameInput& prev, RawInput raw) {
  FrameInput in;
  // State that outlives a frame is carried over by hand. Pointer events, zoom and delta are left
  // out on purpose, as they describe a single frame.
  in.keys_down_ = prev.keys_down_;
  in.down_ = prev.down_;
  in.latest_pos_ = prev.latest_pos_;
  in.last_known_pos_ = prev.last_known_pos_;
  in.press_origin_ = prev.press_origin_;
  in.press_start_time_ = prev.press_start_time_;
  in.moved_too_much_ = prev.moved_too_much_;
  in.last_click_time_ = prev.last_click_time_;
  in.last_click_pos_ = prev.last_click_pos_;
  in.unprocessed_scroll_ = prev.unprocessed_scroll_;
  in.focused_ = prev.focused_;
  in.time_ = raw.time;
  // A clock running backwards gives 0 and a long pause at most 0.1 s, so smoothing makes no leap.
  in.dt_ = std::clamp(raw.time - prev.time_, 0.0, 0.1);
  in.screen_rect_ = raw.screen_rect;
  in.pixels_per_point_ = raw.pixels_per_point > 0.0f ? raw.pixels_per_point : 1.0f;
  if (raw.viewport.focused) in.focused_ = *raw.viewport.focused;

  const std::optional<Vec2> prev_pos = prev.latest_pos_;
  bool gone = false;
  for (const Event& e : raw.events) {
    switch (e.kind) {
      case Event::Kind::Key:
        in.keys_down_.set(static_cast<std::size_t>(e.key), e.pressed);
        break;
      case Event::Kind::PointerMoved:
        in.latest_pos_ = e.pos;
        in.last_known_pos_ = e.pos;
        gone = false;
        // Once set, this holds until the next press: returning to the starting point does not make
        // a click again.
        if (in.press_origin_ && (e.pos - *in.press_origin_).length() > kMaxClickDistance) in.moved_too_much_ = true;
        break;
      case Event::Kind::PointerGone:
        in.latest_pos_.reset();
        gone = true;
        break;
      case Event::Kind::PointerButton: {
        in.latest_pos_ = e.pos;
        in.last_known_pos_ = e.pos;
        const auto b = static_cast<std::size_t>(e.button);
        if (e.pressed) {
          in.down_[b] = true;
          in.press_origin_ = e.pos;
          in.press_start_time_ = raw.time;
          in.moved_too_much_ = false;
          in.pointer_events_.push_back(PointerEvent{PointerEvent::Kind::Pressed, e.pos, e.button, 0});
        } else {
          in.down_[b] = false;
          // Checked here as well, since the release may carry a position that no move event
          // reported.
          if (in.press_origin_ && (e.pos - *in.press_origin_).length() > kMaxClickDistance) in.moved_too_much_ = true;
          int count = 0;
          if (!in.moved_too_much_) {
            const bool twice = raw.time - in.last_click_time_ <= kDoubleClickTime &&
                               (e.pos - in.last_click_pos_).length() <= kMaxClickDistance;
            count = twice ? 2 : 1;
            // After a double click the time is pushed far into the past, so a third quick click
            // starts over: three in a row count 1, 2, 1.
            in.last_click_time_ = twice ? -1e9 : raw.time;
            in.last_click_pos_ = e.pos;
          }
          in.pointer_events_.push_back(PointerEvent{PointerEvent::Kind::Released, e.pos, e.button, count});
          in.press_origin_.reset();
        }
        break;
      }
      case Event::Kind::MouseWheel: {
        Vec2 d = e.delta * kLinePoints;
        if (e.modifiers.ctrl || e.modifiers.command) {
          // No pinch here: Ctrl+wheel zooms instead of scrolling.
          in.zoom_ *= std::exp(d.y / 200.0f);
          break;
        }
        // Shift turns the whole scroll sideways: (3, -10) becomes (-7, 0).
        if (e.modifiers.shift) d = Vec2{d.x + d.y, 0.0f};
        in.raw_scroll_ += d;
        in.unprocessed_scroll_ += d;
        break;
      }
      case Event::Kind::Zoom:
        // Zero, negative or non-finite factors would spoil the running product for the rest of the
        // frame, so they are ignored.
        if (std::isfinite(e.factor) && e.factor > 0.0f) in.zoom_ *= e.factor;
        break;
      case Event::Kind::WindowFocused:
        in.focused_ = e.focused;
        break;
      default:
        break;
    }
  }
  if (!in.any_button_down()) in.press_origin_.reset();
  if (in.latest_pos_) {
    in.interact_pos_ = in.latest_pos_;
  } else if (gone && in.last_known_pos_) {
    // The frame the pointer leaves still knows where it was; the next one does not.
    in.interact_pos_ = in.last_known_pos_;
  }
  // A pointer that has just entered has no earlier position, so its delta stays at the default
  // instead of jumping.
  if (in.latest_pos_ && prev_pos) in.delta_ = *in.latest_pos_ - *prev_pos;
  if (!in.latest_pos_ && !gone) in.last_known_pos_.reset();

  const float share = smoothing_share(in.dt_);
  for (int axis = 0; axis < 2; ++axis) {
    float& left = axis == 0 ? in.unprocessed_scroll_.x : in.unprocessed_scroll_.y;
    float& now = axis == 0 ? in.smooth_scroll_.x : in.smooth_scroll_.y;
    // A remainder under one point is applied whole, as taking shares of it would never quite
    // finish. Otherwise 100 points at a step of 0.05 s give about 68 now and leave about 32.
    if (std::abs(left) < 1.0f) {
      now = left;
      left = 0.0f;
    } else {
      now = left * share;
      left -= now;
    }
  }
  // A copy, because consume_key erases from it while raw_ keeps the events as they came.
  in.events_ = raw.events;
  in.raw_ = std::move(raw);
  return in;
}

bool FrameInput::key_pressed(Key k) const {
  return std::any_of(events_.begin(), events_.end(),
                     [&](const Event& e) { return e.kind == Event::Kind::Key && e.pressed && e.key == k; });
}

bool FrameInput::key_pressed(Key k, KeyPattern pattern) const {
  return std::any_of(events_.begin(), events_.end(), [&](const Event& e) {
    return e.kind == Event::Kind::Key && e.pressed && e.key == k && matches(pattern, e.modifiers);
  });
}

// Removes all matching presses and reports whether there were any. Releases and the held-key state
// are untouched.
bool FrameInput::consume_key(KeyPattern pattern, Key k) {
  const auto before = events_.size();
  std::erase_if(events_, [&](const Event& e) {
    return e.kind == Event::Kind::Key && e.pressed && e.key == k && matches(pattern, e.modifiers);
  });
  return events_.size() != before;
}

bool FrameInput::any_button_down() const { return std::any_of(down_.begin(), down_.end(), [](bool d) { return d; }); }

bool FrameInput::pressed_this_frame(PointerButton b) const {
  return std::any_of(pointer_events_.begin(), pointer_events_.end(),
                     [&](const PointerEvent& e) { return e.kind == PointerEvent::Kind::Pressed && e.button == b; });
}

bool FrameInput::released_this_frame(PointerButton b) const {
  return std::any_of(pointer_events_.begin(), pointer_events_.end(),
                     [&](const PointerEvent& e) { return e.kind == PointerEvent::Kind::Released && e.button == b; });
}

bool FrameInput::any_pressed() const {
  return std::any_of(pointer_events_.begin(), pointer_events_.end(),
                     [](const PointerEvent& e) { return e.kind == PointerEvent::Kind::Pressed; });
}

bool FrameInput::clicked(PointerButton b) const {
  return std::any_of(pointer_events_.begin(), pointer_events_.end(), [&](const PointerEvent& e) {
    return e.kind == PointerEvent::Kind::Released && e.button == b && e.click_count > 0;
  });
}

bool FrameInput::double_clicked(PointerButton b) const {
  return std::any_of(pointer_events_.begin(), pointer_events_.end(), [&](const PointerEvent& e) {
    return e.kind == PointerEvent::Kind::Released && e.button == b && e.click_count == 2;
  });
}

// The frame of a press is excluded, so even a fast move right after it counts as a drag one frame
// later at the earliest.
bool FrameInput::is_decidedly_dragging() const { return any_button_down() && moved_too_much_ && !any_pressed(); }

}  // namespace wenlo_kit
