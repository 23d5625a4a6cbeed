#pragma once
// Hands the window's events on to Dear ImGui, for the ImGui widgets the kit embeds, and keeps
// the kit's own input in step with what ImGui takes of them.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "wenlo_kit/ui/events.hpp"

struct ImGuiContext;

namespace wenlo_kit {

// Dear ImGui takes queued input a little at a time: a key's press and its release, a click's
// press and its release, a key and the text it types each get frames of their own. Paced, the
// kit's input of a frame holds exactly the events whose ImGui side ImGui took in that frame, so
// both see every key, character and click in one order; the rest waits for the next frame.
// Unpaced, the kit takes a frame's events at once (the headless harness scripts whole clicks).
class ImGuiInputQueue {
public:
  explicit ImGuiInputQueue(bool paced);
  ~ImGuiInputQueue();
  ImGuiInputQueue(const ImGuiInputQueue&) = delete;
  ImGuiInputQueue& operator=(const ImGuiInputQueue&) = delete;

  // Before ImGui's first pass of the frame: what ImGui left last frame goes back to the head of
  // its queue, then the new events, each noted with the ImGui events it became.
  void feed(ImGuiContext& g, const RawInput& raw);
  // Right after ImGui began the frame's first pass: the events of the kit's input this frame,
  // oldest first. What ImGui left leaves its queue until the next frame, so that a later pass of
  // this frame takes nothing new.
  std::vector<Event> take_frame_events(ImGuiContext& g);
  // Paced input still waits for a frame.
  bool waiting() const;

private:
  struct Pending {
    Event event;
    std::uint32_t imgui_end;  // the ImGui events it became have ids below this
  };
  struct Held;
  bool paced_;
  std::deque<Pending> pending_;
  std::unique_ptr<Held> held_;
};

}  // namespace wenlo_kit
