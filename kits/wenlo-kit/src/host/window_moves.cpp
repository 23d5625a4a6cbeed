/*
 * Carries out window drags in one of two ways. begin() first asks the window manager to take over,
 * and then nothing is stored and active() stays false; otherwise it records the pointer and the
 * window's geometry, and follow() recomputes the window from that record on each frame until the
 * left button is up. The same X11 access also supplies the diagonal cursors.
 */
#include "window_moves.hpp"

#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

// GLFW's X11 accessors (glfw3native.h would also pull in the XRandR headers).
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

#include <algorithm>
#include <cmath>

namespace wenlo_kit::host {
namespace {

constexpr long kMove = 8;  // _NET_WM_MOVERESIZE_MOVE

// _NET_WM_MOVERESIZE directions: top-left 0, top 1, top-right 2, right 3, bottom-right 4,
// bottom 5, bottom-left 6, left 7.
long moveresize_direction(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::North: return 1;
    case ResizeEdge::South: return 5;
    case ResizeEdge::East: return 3;
    case ResizeEdge::West: return 7;
    case ResizeEdge::NorthEast: return 2;
    case ResizeEdge::SouthEast: return 4;
    case ResizeEdge::NorthWest: return 0;
    case ResizeEdge::SouthWest: return 6;
  }
  return kMove;
}

// Whether the running window manager lists _NET_WM_MOVERESIZE among what it supports.
bool manager_supports_moveresize(Display* dpy) {
  // With True, XInternAtom only looks a name up. None means nobody on this server has ever used
  // it, so no manager can support it.
  const Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", True);
  const Atom moveresize = XInternAtom(dpy, "_NET_WM_MOVERESIZE", True);
  if (supported == None || moveresize == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success || data == nullptr) {
    return false;
  }
  bool found = false;
  // Xlib hands back 32-bit properties as an array of longs, even where long is 64 bits wide, so
  // the data can be read as Atom values.
  if (type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + count, moveresize) != atoms + count;
  }
  XFree(data);
  return found;
}

}  // namespace

// GLFW gives the cursor relative to the window, so the window's position is added: a window at x
// 100 with the cursor at 40 gives 140. Unlike the relative value, this does not shift as the
// window moves.
Vec2 WindowMoves::screen_pointer() const {
  int wx = 0, wy = 0;
  glfwGetWindowPos(window_, &wx, &wy);
  double cx = 0, cy = 0;
  glfwGetCursorPos(window_, &cx, &cy);
  return {static_cast<float>(wx + cx), static_cast<float>(wy + cy)};
}

// Returns false, with nothing sent, if there is no X display or no support, so the caller can fall
// back.
bool WindowMoves::hand_to_window_manager(std::optional<ResizeEdge> edge) {
  Display* dpy = glfwGetX11Display();
  if (dpy == nullptr || !manager_supports_moveresize(dpy)) return false;
  const Vec2 p = screen_pointer();
  // The manager cannot take the pointer while our press still holds it.
  XUngrabPointer(dpy, CurrentTime);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = glfwGetX11Window(window_);
  ev.xclient.message_type = XInternAtom(dpy, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = std::lround(p.x);
  ev.xclient.data.l[1] = std::lround(p.y);
  ev.xclient.data.l[2] = edge ? moveresize_direction(*edge) : kMove;
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // a normal application asks
  // The request goes to the root window with this mask because that is where a window manager
  // listens.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(dpy);
  return true;
}

void WindowMoves::begin(std::optional<ResizeEdge> edge) {
  // The command arrives after the ui has run, and by then a quick click may already be over.
  if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) return;
  // Only our own window, while it has the input focus, hands the pointer on.
  if (glfwGetWindowAttrib(window_, GLFW_FOCUSED) && hand_to_window_manager(edge)) return;
  Drag d;
  d.edge = edge;
  d.pointer = screen_pointer();
  glfwGetWindowPos(window_, &d.x, &d.y);
  glfwGetWindowSize(window_, &d.width, &d.height);
  drag_ = d;
}

void WindowMoves::follow() {
  if (!drag_) return;
  if (glfwGetMouseButton(window_, GLFW_MOUSE_BUTTON_LEFT) != GLFW_PRESS) {
    drag_.reset();
    return;
  }
  const Vec2 now = screen_pointer();
  // Travel is measured from the press, not from the previous frame, so rounding errors do not add
  // up.
  const int dx = static_cast<int>(std::lround(now.x - drag_->pointer.x));
  const int dy = static_cast<int>(std::lround(now.y - drag_->pointer.y));
  if (!drag_->edge) {
    glfwSetWindowPos(window_, drag_->x + dx, drag_->y + dy);
    return;
  }
  int x = drag_->x, y = drag_->y, w = drag_->width, h = drag_->height;
  const ResizeEdge e = *drag_->edge;
  const bool north = e == ResizeEdge::North || e == ResizeEdge::NorthEast || e == ResizeEdge::NorthWest;
  const bool south = e == ResizeEdge::South || e == ResizeEdge::SouthEast || e == ResizeEdge::SouthWest;
  const bool west = e == ResizeEdge::West || e == ResizeEdge::NorthWest || e == ResizeEdge::SouthWest;
  const bool east = e == ResizeEdge::East || e == ResizeEdge::NorthEast || e == ResizeEdge::SouthEast;
  if (east) w += dx;
  if (south) h += dy;
  // Dragging the west edge right by 30 narrows a 400 wide window to 370.
  if (west) w -= dx;
  if (north) h -= dy;
  // The size limits hold; a west or north edge keeps the opposite edge in place.
  w = std::max(w, std::max(min_width_, 1));
  h = std::max(h, std::max(min_height_, 1));
  // Uses the clamped width: from x 100 and width 400, a width of 370 gives x 130, and a minimum of
  // 380 stops it at 120. The right edge stays at 500.
  if (west) x = drag_->x + drag_->width - w;
  if (north) y = drag_->y + drag_->height - h;
  glfwSetWindowPos(window_, x, y);
  glfwSetWindowSize(window_, w, h);
}

bool set_diagonal_cursor(GLFWwindow* window, CursorIcon icon) {
  if (icon != CursorIcon::ResizeNwSe && icon != CursorIcon::ResizeNeSw) return false;
  Display* dpy = glfwGetX11Display();
  if (dpy == nullptr) return false;
  // Created once on first use and shared by all windows for the life of the process.
  static Cursor nw_se = None, ne_sw = None;
  Cursor& c = icon == CursorIcon::ResizeNwSe ? nw_se : ne_sw;
  if (c == None) c = XCreateFontCursor(dpy, icon == CursorIcon::ResizeNwSe ? XC_bottom_right_corner : XC_bottom_left_corner);
  XDefineCursor(dpy, glfwGetX11Window(window), c);
  XFlush(dpy);
  return true;
}

void set_window_class_hints(const char* name) {
  glfwWindowHintString(GLFW_X11_CLASS_NAME, name);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, name);
}

}  // namespace wenlo_kit::host
