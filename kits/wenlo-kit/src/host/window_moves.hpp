#pragma once
// Moving and resizing an undecorated window by the pointer. With a window manager that offers
// _NET_WM_MOVERESIZE the manager runs its own move or resize loop; without one (a bare X server)
// the window follows the pointer's travel from the press until the button comes up.
#include <cstdint>
#include <optional>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/ui/context.hpp"

struct GLFWwindow;

namespace wenlo_kit::host {

class WindowMoves {
 public:
  WindowMoves(GLFWwindow* window, int min_width, int min_height)
      : window_(window), min_width_(min_width), min_height_(min_height) {}
  // edge: none for a move.
  void begin(std::optional<ResizeEdge> edge);
  // Follows the pointer while a move of our own runs; called once per frame before input.
  void follow();
  bool active() const { return drag_.has_value(); }

 private:
  struct Drag {
    std::optional<ResizeEdge> edge;
    Vec2 pointer;  // on the screen, at the press
    int x = 0, y = 0, width = 0, height = 0;
  };
  bool hand_to_window_manager(std::optional<ResizeEdge> edge);
  Vec2 screen_pointer() const;

  GLFWwindow* window_;
  int min_width_;
  int min_height_;
  std::optional<Drag> drag_;
};

// The X cursor font's diagonal resize cursors, which GLFW 3.3 does not offer; false for any
// other shape (GLFW's own standard cursor then applies).
bool set_diagonal_cursor(GLFWwindow* window, CursorIcon icon);

// The window's X class and instance name.
void set_window_class_hints(const char* name);

}  // namespace wenlo_kit::host
