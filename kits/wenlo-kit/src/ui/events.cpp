/*
 * Builds input events, one factory per kind. Each starts from a default Event, sets its kind and
 * fills the fields that kind uses, so a reader must check the kind before trusting a field.
 */
#include "wenlo_kit/ui/events.hpp"

#include <utility>

namespace wenlo_kit {

Event Event::key_event(Key k, bool pressed, Modifiers m, bool repeat) {
  Event e;
  e.kind = Kind::Key;
  e.key = k;
  e.pressed = pressed;
  e.modifiers = m;
  e.repeat = repeat;
  return e;
}

Event Event::text_event(std::string text) {
  Event e;
  e.kind = Kind::Text;
  e.text = std::move(text);
  return e;
}

Event Event::pointer_moved(Vec2 pos) {
  Event e;
  e.kind = Kind::PointerMoved;
  e.pos = pos;
  return e;
}

// The position travels with the button, so FrameInput places the pointer correctly even without a
// preceding move event.
Event Event::pointer_button(Vec2 pos, PointerButton b, bool pressed, Modifiers m) {
  Event e;
  e.kind = Kind::PointerButton;
  e.pos = pos;
  e.button = b;
  e.pressed = pressed;
  e.modifiers = m;
  return e;
}

Event Event::pointer_gone() {
  Event e;
  e.kind = Kind::PointerGone;
  return e;
}

// The delta counts lines, not points; FrameInput scales it and lets the modifiers turn it into
// zoom or sideways scrolling.
Event Event::wheel(Vec2 lines, Modifiers m) {
  Event e;
  e.kind = Kind::MouseWheel;
  e.delta = lines;
  e.modifiers = m;
  return e;
}

Event Event::ime_preedit(std::string text) {
  Event e;
  e.kind = Kind::ImePreedit;
  e.text = std::move(text);
  return e;
}

Event Event::ime_commit(std::string text) {
  Event e;
  e.kind = Kind::ImeCommit;
  e.text = std::move(text);
  return e;
}

Event Event::window_focused(bool focused) {
  Event e;
  e.kind = Kind::WindowFocused;
  e.focused = focused;
  return e;
}

}  // namespace wenlo_kit
