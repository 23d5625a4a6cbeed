#pragma once
// What a widget senses and what the pointer, keyboard and focus did to it this frame.
#include <cstdint>
#include <utility>

#include "wenlo_kit/access/access_recorder.hpp"
#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/keys.hpp"
#include "wenlo_kit/ui/layers.hpp"

namespace wenlo_kit {

class Context;

// Bits: 1 click, 2 drag, 4 keyboard focus. 0 senses hover only.
struct Sense {
  std::uint8_t bits = 0;
  static constexpr std::uint8_t kClick = 1;
  static constexpr std::uint8_t kDrag = 2;
  static constexpr std::uint8_t kFocusable = 4;

  static constexpr Sense hover() { return {0}; }
  static constexpr Sense click() { return {kClick | kFocusable}; }
  static constexpr Sense drag() { return {kDrag | kFocusable}; }
  static constexpr Sense click_and_drag() { return {kClick | kDrag | kFocusable}; }
  static constexpr Sense focusable_noninteractive() { return {kFocusable}; }
  static constexpr Sense from_bits(std::uint8_t b) { return {b}; }
  constexpr bool senses_click() const { return (bits & kClick) != 0; }
  constexpr bool senses_drag() const { return (bits & kDrag) != 0; }
  constexpr bool is_focusable() const { return (bits & kFocusable) != 0; }
  constexpr bool interactive() const { return (bits & (kClick | kDrag)) != 0; }
  constexpr Sense operator|(Sense o) const { return {static_cast<std::uint8_t>(bits | o.bits)}; }
  constexpr bool operator==(const Sense&) const = default;
};

struct Response {
  Context* ctx = nullptr;
  LayerId layer;
  WidgetId id;
  Rect rect;
  Rect interact_rect;
  Sense sense;
  bool enabled = true;
  bool contains_pointer = false;
  bool hovered_flag = false;
  bool clicked_by[kPointerButtons] = {};
  bool fake_primary_click = false;  // Space or Enter on the focused widget
  bool double_clicked_flag = false;
  bool pointer_down_on = false;
  bool drag_started_flag = false;
  bool dragged_flag = false;
  bool drag_stopped_flag = false;
  Vec2 drag_delta_value;
  bool has_focus_flag = false;
  bool gained_focus_flag = false;
  bool lost_focus_flag = false;
  bool changed_flag = false;

  // A primary click, by the pointer or by keyboard activation.
  bool clicked() const { return fake_primary_click || clicked_by[0]; }
  bool clicked_with(PointerButton b) const { return clicked_by[static_cast<int>(b)]; }
  bool secondary_clicked() const { return clicked_by[1]; }
  bool double_clicked() const { return double_clicked_flag; }
  bool hovered() const { return hovered_flag; }
  bool is_pointer_button_down_on() const { return pointer_down_on; }
  bool drag_started() const { return drag_started_flag; }
  bool dragged() const { return dragged_flag; }
  bool drag_stopped() const { return drag_stopped_flag; }
  Vec2 drag_delta() const { return drag_delta_value; }
  bool has_focus() const { return has_focus_flag; }
  bool gained_focus() const { return gained_focus_flag; }
  bool lost_focus() const { return lost_focus_flag; }
  bool changed() const { return changed_flag; }
  Response& mark_changed() {
    changed_flag = true;
    return *this;
  }

  // Hands the accessibility record over; build() runs only while the recorder listens.
  template <class Build>
  const Response& widget_info(Build&& build) const;

  // Either response's events, over the union of both rectangles (the first one's id).
  Response union_with(const Response& other) const;
};

}  // namespace wenlo_kit
