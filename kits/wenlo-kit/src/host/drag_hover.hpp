#pragma once
// Files dragged over the window. GLFW takes part in the X drag-and-drop protocol but reports
// only the drop, so the XdndEnter, XdndPosition, XdndLeave and XdndDrop messages are looked at
// as Xlib reads them off the connection (whoever reads them: GLFW then handles them as before).
#include <cstdint>

struct GLFWwindow;

namespace wenlo_kit::host {

class DragHover {
 public:
  explicit DragHover(GLFWwindow* window);
  ~DragHover();
  DragHover(const DragHover&) = delete;
  DragHover& operator=(const DragHover&) = delete;

  // After GLFW's poll: reads the type list of a drag that did not name its types in the message.
  void observe();
  // A drag that offers files is over the window.
  bool hovering() const { return hovering_; }
  // The drop arrived, or pointer input did (no drag holds the pointer then).
  void ended() { hovering_ = false; }
  // One client message (an XEvent) as Xlib read it; must not call Xlib.
  void look_at(const void* event);
  unsigned long window() const { return window_; }

 private:
  bool offers_files(unsigned long source);

  void* display_;
  unsigned long window_;
  unsigned long enter_ = 0, position_ = 0, leave_ = 0, drop_ = 0, type_list_ = 0, uri_list_ = 0;
  unsigned long source_ = 0;          // the drag seen last
  unsigned long pending_source_ = 0;  // a drag whose types are still to be read
  bool hovering_ = false;
  bool source_offers_files_ = false;
};

}  // namespace wenlo_kit::host
