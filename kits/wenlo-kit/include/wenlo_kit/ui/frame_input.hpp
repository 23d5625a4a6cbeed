#pragma once
// One frame's input: the events (which readers may consume), keys and buttons held, the three
// pointer positions, clicks under Dear ImGui's limits and the smoothed scroll delta.
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <vector>

#include "wenlo_kit/ui/events.hpp"

namespace wenlo_kit {

inline constexpr float kMaxClickDistance = 6.0f;  // ImGui's drag threshold
inline constexpr double kDoubleClickTime = 0.30;  // ImGui's double-click time
inline constexpr float kLinePoints = 40.0f;       // points per wheel step

struct PointerEvent {
  enum class Kind : std::uint8_t { Pressed, Released };
  Kind kind;
  Vec2 pos;
  PointerButton button;
  // On a release: 1 for a click, 2 for a double click; 0 when the press travelled too far.
  int click_count = 0;
};

class FrameInput {
public:
  FrameInput() = default;

  // The next frame's input from the one before (held keys, buttons, scroll still to apply).
  static FrameInput next(const FrameInput& previous, RawInput raw);

  double time() const { return time_; }
  double dt() const { return dt_; }  // clamped to 0..0.1 s
  const Rect& screen_rect() const { return screen_rect_; }
  float pixels_per_point() const { return pixels_per_point_; }
  const RawInput& raw() const { return raw_; }
  const ViewportInfo& viewport() const { return raw_.viewport; }
  bool window_focused() const { return focused_; }

  // Events still in the input (consumed ones are gone).
  const std::vector<Event>& events() const { return events_; }
  std::vector<Event>& events_mut() { return events_; }
  // Undoes every consumption (a pass that is run again sees the frame's whole input).
  void restore_events() { events_ = raw_.events; }

  const Modifiers& modifiers() const { return raw_.modifiers; }
  bool key_down(Key k) const { return keys_down_.test(static_cast<std::size_t>(k)); }
  // A press of the key this frame (repeats count), with any modifiers; nothing is consumed.
  bool key_pressed(Key k) const;
  bool key_pressed(Key k, KeyPattern pattern) const;
  // Removes every press of the key that matches the pattern; true when one was removed.
  bool consume_key(KeyPattern pattern, Key k);

  // Pointer.
  std::optional<Vec2> latest_pos() const { return latest_pos_; }
  std::optional<Vec2> interact_pos() const { return interact_pos_; }
  std::optional<Vec2> press_origin() const { return press_origin_; }
  Vec2 pointer_delta() const { return delta_; }
  bool button_down(PointerButton b) const { return down_[static_cast<std::size_t>(b)]; }
  bool any_button_down() const;
  const std::vector<PointerEvent>& pointer_events() const { return pointer_events_; }
  bool pressed_this_frame(PointerButton b) const;
  bool released_this_frame(PointerButton b) const;
  bool any_pressed() const;
  // A release this frame that completed a click of the button.
  bool clicked(PointerButton b) const;
  bool double_clicked(PointerButton b) const;
  // The press in progress moved (or moved) farther than a click allows.
  bool moved_too_much_for_click() const { return moved_too_much_; }
  // A press in progress that is now a drag (moved beyond the click distance).
  bool is_decidedly_dragging() const;
  double press_start_time() const { return press_start_time_; }

  // Scroll: this frame's raw wheel delta and the smoothed delta that scroll areas apply.
  Vec2 raw_scroll_delta() const { return raw_scroll_; }
  Vec2 smooth_scroll_delta() const { return smooth_scroll_; }
  // Scroll areas take the delta they used.
  void consume_smooth_scroll(Vec2 used) { smooth_scroll_ -= used; }
  float zoom_delta() const { return zoom_; }
  // A view that applied the zoom gesture takes it, so nothing else zooms with it.
  void consume_zoom() { zoom_ = 1.0f; }

  const std::vector<std::string>& dropped_files() const { return raw_.dropped_files; }
  const std::vector<std::string>& hovered_files() const { return raw_.hovered_files; }

private:
  RawInput raw_;
  std::vector<Event> events_;
  double time_ = 0.0;
  double dt_ = 1.0 / 60.0;
  Rect screen_rect_ = Rect::from_min_size({}, {1280.0f, 800.0f});
  float pixels_per_point_ = 1.0f;
  bool focused_ = true;

  std::bitset<static_cast<std::size_t>(Key::Count)> keys_down_;
  std::optional<Vec2> latest_pos_;
  std::optional<Vec2> last_known_pos_;
  std::optional<Vec2> interact_pos_;
  std::optional<Vec2> press_origin_;
  Vec2 delta_;
  std::array<bool, kPointerButtons> down_{};
  double press_start_time_ = 0.0;
  bool moved_too_much_ = false;
  double last_click_time_ = -1e9;
  Vec2 last_click_pos_;
  std::vector<PointerEvent> pointer_events_;

  Vec2 raw_scroll_;
  Vec2 smooth_scroll_;
  Vec2 unprocessed_scroll_;
  float zoom_ = 1.0f;
};

}  // namespace wenlo_kit
