#pragma once
// The press-and-drag gesture: a press on a widget, a move beyond the click distance and a
// release, reported once on the release frame with both positions.
#include <cstdint>
#include <optional>
#include <utility>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// Kept by the caller between frames (inside its view state).
struct DragStartState {
  std::uint32_t armed = 0;
  Vec2 press;
};

namespace pointer {
// Evaluated once per frame, in its first pass: (press position, release position) on the release
// that ends a drag begun on the widget; Escape or a lost window focus disarms it.
std::optional<std::pair<Vec2, Vec2>> drag_start(Ui& ui, const Response& response, DragStartState& state);
}  // namespace pointer

}  // namespace wenlo_kit
