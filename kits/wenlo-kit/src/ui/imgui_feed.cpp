/*
 * Feeds window events into ImGui's input queue and hands the same events to the kit once ImGui has
 * taken them. The link between the two sides is ImGui's rising event id: feed() notes the next id
 * after pushing an event, and take_frame_events() compares that note with the id at the head of
 * what ImGui left. What is left moves to held_ and returns to the front of the queue on the next
 * feed(), so the two calls have to alternate, with the start of ImGui's pass between them.
 */
#include "imgui_feed.hpp"

#include <cfloat>
#include <limits>

#include "imgui.h"
#include "imgui_internal.h"

namespace wenlo_kit {

namespace {

ImGuiKey imgui_key(Key k) {
  switch (k) {
    case Key::ArrowDown: return ImGuiKey_DownArrow;
    case Key::ArrowLeft: return ImGuiKey_LeftArrow;
    case Key::ArrowRight: return ImGuiKey_RightArrow;
    case Key::ArrowUp: return ImGuiKey_UpArrow;
    case Key::Escape: return ImGuiKey_Escape;
    case Key::Tab: return ImGuiKey_Tab;
    case Key::Backspace: return ImGuiKey_Backspace;
    case Key::Enter: return ImGuiKey_Enter;
    case Key::Space: return ImGuiKey_Space;
    case Key::Insert: return ImGuiKey_Insert;
    case Key::Delete: return ImGuiKey_Delete;
    case Key::Home: return ImGuiKey_Home;
    case Key::End: return ImGuiKey_End;
    case Key::PageUp: return ImGuiKey_PageUp;
    case Key::PageDown: return ImGuiKey_PageDown;
    case Key::Comma: return ImGuiKey_Comma;
    case Key::Minus: return ImGuiKey_Minus;
    case Key::Period: return ImGuiKey_Period;
    // ImGui has no main-row plus key, so plus is reported as the keypad one.
    case Key::Plus: return ImGuiKey_KeypadAdd;
    case Key::Equals: return ImGuiKey_Equal;
    case Key::Semicolon: return ImGuiKey_Semicolon;
    case Key::OpenBracket: return ImGuiKey_LeftBracket;
    case Key::CloseBracket: return ImGuiKey_RightBracket;
    case Key::Backslash: return ImGuiKey_Backslash;
    case Key::Slash: return ImGuiKey_Slash;
    case Key::Backtick: return ImGuiKey_GraveAccent;
    case Key::Quote: return ImGuiKey_Apostrophe;
    default: break;
  }
  // The ranges below rest on both enums listing digits, letters and function keys without gaps:
  // Key::C is 2 past Key::A, which gives ImGuiKey_A + 2, ImGuiKey_C.
  const int i = static_cast<int>(k);
  if (k >= Key::Num0 && k <= Key::Num9) return static_cast<ImGuiKey>(ImGuiKey_0 + (i - static_cast<int>(Key::Num0)));
  if (k >= Key::A && k <= Key::Z) return static_cast<ImGuiKey>(ImGuiKey_A + (i - static_cast<int>(Key::A)));
  if (k >= Key::F1 && k <= Key::F12) return static_cast<ImGuiKey>(ImGuiKey_F1 + (i - static_cast<int>(Key::F1)));
  return ImGuiKey_None;
}

void feed_modifiers(ImGuiIO& io, const Modifiers& m) {
  io.AddKeyEvent(ImGuiMod_Ctrl, m.ctrl);
  io.AddKeyEvent(ImGuiMod_Shift, m.shift);
  io.AddKeyEvent(ImGuiMod_Alt, m.alt);
  io.AddKeyEvent(ImGuiMod_Super, m.mac_cmd);
}

void feed_event(ImGuiIO& io, const Event& e) {
  switch (e.kind) {
    case Event::Kind::Key:
      // Modifiers go in ahead of the key, so that a shortcut such as Ctrl+C finds Ctrl down when C
      // arrives.
      feed_modifiers(io, e.modifiers);
      if (const ImGuiKey k = imgui_key(e.key); k != ImGuiKey_None) io.AddKeyEvent(k, e.pressed);
      break;
    case Event::Kind::Text:
    case Event::Kind::ImeCommit:
      io.AddInputCharactersUTF8(e.text.c_str());
      break;
    case Event::Kind::PointerMoved:
      io.AddMousePosEvent(e.pos.x, e.pos.y);
      break;
    case Event::Kind::PointerGone:
      // ImGui reads -FLT_MAX as "no mouse position", which ends hovering.
      io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
      break;
    case Event::Kind::PointerButton:
      // The position is sent first so that the click lands where it happened, even if no move
      // event came before it.
      io.AddMousePosEvent(e.pos.x, e.pos.y);
      io.AddMouseButtonEvent(static_cast<int>(e.button), e.pressed);
      break;
    case Event::Kind::MouseWheel:
      io.AddMouseWheelEvent(e.delta.x, e.delta.y);
      break;
    case Event::Kind::WindowFocused:
      io.AddFocusEvent(e.focused);
      break;
    default:
      break;
  }
}

}  // namespace

struct ImGuiInputQueue::Held {
  std::vector<ImGuiInputEvent> events;
};

ImGuiInputQueue::ImGuiInputQueue(bool paced) : paced_(paced), held_(std::make_unique<Held>()) {}
// Defined here because unique_ptr needs the complete Held type to delete it.
ImGuiInputQueue::~ImGuiInputQueue() = default;

void ImGuiInputQueue::feed(ImGuiContext& g, const RawInput& raw) {
  if (!held_->events.empty()) {
    ImVector<ImGuiInputEvent> queued;
    // Older leftovers must precede newer input: with 7 and 8 held and 9 already queued, the queue
    // becomes 7, 8, 9. Ids out of order would break the comparison in take_frame_events().
    queued.swap(g.InputEventsQueue);
    for (const ImGuiInputEvent& e : held_->events) g.InputEventsQueue.push_back(e);
    for (const ImGuiInputEvent& e : queued) g.InputEventsQueue.push_back(e);
    held_->events.clear();
  }
  for (const Event& e : raw.events) {
    feed_event(g.IO, e);
    // The id is read after feeding. If the next id was 10 and the event became 10 to 12, the note
    // is 13; an event that queued nothing repeats the previous note.
    pending_.push_back(Pending{e, g.InputEventsNextEventId});
  }
  feed_modifiers(g.IO, raw.modifiers);
}

std::vector<Event> ImGuiInputQueue::take_frame_events(ImGuiContext& g) {
  // Ids rise in feeding order and ImGui takes from the head: everything below the first id it
  // left was taken.
  const std::uint32_t first_left =
      g.InputEventsQueue.empty() ? std::numeric_limits<std::uint32_t>::max() : g.InputEventsQueue[0].EventId;
  held_->events.assign(g.InputEventsQueue.begin(), g.InputEventsQueue.end());
  g.InputEventsQueue.resize(0);
  std::vector<Event> out;
  // A note of 13 passes when the first id left is 13, but waits when 12 is still queued. An empty
  // queue gives the largest id, which releases everything.
  while (!pending_.empty() && (!paced_ || pending_.front().imgui_end <= first_left)) {
    out.push_back(std::move(pending_.front().event));
    pending_.pop_front();
  }
  return out;
}

bool ImGuiInputQueue::waiting() const { return paced_ && (!pending_.empty() || !held_->events.empty()); }

}  // namespace wenlo_kit
