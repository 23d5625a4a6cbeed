#pragma once
// Motion kept in toolkit memory: smoothed values, hover fades and opening stamps, and the
// carry-over of a result made in a pass that will be discarded.
#include <cstdint>
#include <optional>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/kit_memory.hpp"

namespace wenlo_kit {

// A smoothed value and when it was last computed.
struct MotionValue {
  double time = 0.0;
  float value = 0.0f;
};

// When an element opened, and the frame in which it was last drawn.
struct OpeningStamp {
  double open_time = 0.0;
  std::uint64_t frame = 0;
};

namespace motion {

// One step of exponential smoothing toward target at rate (at least 1) over at most 0.1 s;
// snaps within 0.0015. A first call returns the target.
float smooth_state(KitMemory& memory, WidgetId key, float target, double now, float rate);
// As smoothing: rate 18 rising and 13 falling, at most 0.08 s, snapping within 0.004.
float hover_state(KitMemory& memory, WidgetId key, bool hovered, double now);
// The opening time: kept while the element was drawn in the previous frame (or this one),
// else now.
double entrance_state(KitMemory& memory, WidgetId key, double now, std::uint64_t frame);

}  // namespace motion

namespace modal {
// The opening time of a kit modal (W / "wenlo-modal-enter").
double enter_state(Context& ctx, WidgetId modal);
}  // namespace modal

namespace timeline {

inline constexpr float kSmoothSnap = 0.0015f;
inline constexpr float kHoverSnap = 0.004f;

// Moves toward target under id / "dk-smooth", asking for repaints until it settles; with
// reduced motion the target at once.
float smooth(Context& ctx, WidgetId id, float target, float rate);
// The hover amount 0..1 under id / "dk-hover".
float hover(Context& ctx, WidgetId id, bool hovered);

struct Entrance {
  float elapsed = 1.0f;
  float scrim_opacity = 1.0f;
  float surface_opacity = 1.0f;
  float settle_progress = 1.0f;
  float slide_offset = 0.0f;
  bool settled = true;
};
// A dialog's entrance under id / "dk-entrance"; instant or reduced motion: settled.
Entrance entrance(Context& ctx, WidgetId id, bool instant);
// The critically damped rise (rate 7.5) normalised to reach exactly 1 at s = 1.
float settle_curve(float s);
// Toolkit time as the motion functions read it: negative or not finite counts as 0.
double now(const Context& ctx);

}  // namespace timeline

// Carry-over of a result across a discarded pass: in a pass that will be discarded a result is
// stored and "none" reported; in a shown pass the stored result is taken, and this pass's own
// result wins over it.
template <class T>
T remembered(Context& ctx, WidgetId key, const T& none, const T& value) {
  if (ctx.passes().will_discard()) {
    if (value == none) return none;
    ctx.memory().put<T>(key, value);
    return none;
  }
  const std::optional<T> stored = ctx.memory().take<T>(key);
  if (value != none) return value;
  return stored.value_or(none);
}
std::uint8_t remembered_choice(Context& ctx, WidgetId key, std::uint8_t none, std::uint8_t value);
bool remembered_flag(Context& ctx, WidgetId key, bool value);
std::uint8_t remembered_outcome(Context& ctx, WidgetId key, std::uint8_t none, std::uint8_t value);

}  // namespace wenlo_kit
