#pragma once
// Keyboard focus: the focused widget, the one of the previous frame, the focus move that Tab,
// the arrows or Escape asked for (applied after the frame's last pass), and the lock filter
// through which a focused widget keeps some of those keys for itself.
#include <optional>
#include <vector>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/frame_input.hpp"

namespace wenlo_kit {

struct FocusFilter {
  bool tab = false;
  bool horizontal_arrows = false;
  bool vertical_arrows = false;
  bool escape = false;
  constexpr bool operator==(const FocusFilter&) const = default;
};

enum class FocusMove : std::uint8_t { None, Next, Previous, Up, Down, Left, Right, Drop };

class FocusManager {
public:
  std::optional<WidgetId> focused() const { return focused_; }
  bool is_focused(WidgetId id) const { return focused_ && *focused_ == id; }
  // Focused now; or, while nothing has focus, focused at the end of the previous frame.
  bool has_or_had_focus(WidgetId id) const;
  std::optional<WidgetId> focused_last_frame() const { return last_frame_; }
  FocusMove pending_move() const { return pending_; }
  // The focused widget has locked Escape for itself in this frame (a text input whose input
  // method is composing leaves Escape unconsumed for it): nothing else should act on it.
  bool keeps_escape() const { return focused_ && filter_owner_ == focused_ && filter_.escape; }

  void cancel_move() { pending_ = FocusMove::None; }
  // Drops any pending move and focuses id at once.
  void request(WidgetId id);
  // Focuses id at once, leaving a pending move in place.
  void give(WidgetId id);
  // The same for a pointer press on a focusable widget.
  void give_by_pointer(WidgetId id);
  // Whether the focused widget holds the keys: not when a pointer press gave the focus (not a
  // key, Tab or a request) and the widget keeps none of the keys for itself (a clicked button,
  // not a slider or a text field); such a focus leaves the application its shortcut keys.
  bool holds_keys() const { return focused_ && (!by_pointer_ || held_ != FocusFilter{} || text_input_); }
  // The focused widget edits text (a text field, a number being typed): every key is its own,
  // the application's shortcuts included. An editor notes it in each frame it edits; it counts
  // from the next frame while the widget keeps the focus.
  void note_text_input(WidgetId id);
  bool wants_text_input() const { return text_input_; }
  // Gives up focus when id holds it.
  void surrender(WidgetId id);
  void clear();
  // Takes effect only for a widget that had focus in the previous frame and has it now.
  void set_filter(WidgetId id, FocusFilter filter);

  // A focusable widget drawn in this pass (in drawing order).
  void register_focusable(WidgetId id, const Rect& rect);

  // Reads Tab, arrows and Escape of the frame's input through last frame's filter.
  void begin_frame(const FrameInput& input);
  void begin_pass();
  // After the frame's last pass: applies the pending move; drops focus from a widget that was
  // not drawn in the pass unless it was given focus during the frame.
  void end_frame();

private:
  std::optional<WidgetId> focused_;
  std::optional<WidgetId> last_frame_;
  FocusFilter filter_;
  std::optional<WidgetId> filter_owner_;
  FocusFilter held_;  // the focused widget's filter of the previous frame, for this one
  std::optional<WidgetId> text_owner_;  // noted this frame
  bool text_input_ = false;             // noted last frame by the widget that has the focus
  bool by_pointer_ = false;
  FocusMove pending_ = FocusMove::None;
  FocusMove frame_move_ = FocusMove::None;
  bool given_this_frame_ = false;
  struct Focusable {
    WidgetId id;
    Rect rect;
  };
  std::vector<Focusable> focusables_;
};

}  // namespace wenlo_kit
