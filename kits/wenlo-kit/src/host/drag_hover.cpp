#include "drag_hover.hpp"

#include <algorithm>
#include <vector>

#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib's hook for reading events off the connection; its header defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace wenlo_kit::host {
namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The windows that watch drags, and Xlib's own converter of client messages. Both are touched
// only by the GUI thread, which is the one that reads events.
std::vector<DragHover*>& watchers() {
  static std::vector<DragHover*> all;
  return all;
}
WireToEvent& previous_converter() {
  static WireToEvent previous = nullptr;
  return previous;
}

// Xlib calls this for every client message it reads, with the display locked.
Bool convert_client_message(Display* dpy, XEvent* re, xEvent* wire) {
  const Bool kept = previous_converter()(dpy, re, wire);
  if (kept) {
    for (DragHover* w : watchers()) {
      if (w->window() == re->xclient.window) w->look_at(re);
    }
  }
  return kept;
}

}  // namespace

DragHover::DragHover(GLFWwindow* window) : display_(glfwGetX11Display()), window_(glfwGetX11Window(window)) {
  auto* dpy = static_cast<Display*>(display_);
  if (dpy == nullptr) return;
  enter_ = XInternAtom(dpy, "XdndEnter", False);
  position_ = XInternAtom(dpy, "XdndPosition", False);
  leave_ = XInternAtom(dpy, "XdndLeave", False);
  drop_ = XInternAtom(dpy, "XdndDrop", False);
  type_list_ = XInternAtom(dpy, "XdndTypeList", False);
  uri_list_ = XInternAtom(dpy, "text/uri-list", False);
  if (previous_converter() == nullptr) previous_converter() = XESetWireToEvent(dpy, ClientMessage, &convert_client_message);
  watchers().push_back(this);
}

DragHover::~DragHover() {
  auto& all = watchers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void DragHover::look_at(const void* event) {
  const auto* e = static_cast<const XEvent*>(event);
  if (e->type != ClientMessage || e->xclient.window != window_) return;
  const auto type = e->xclient.message_type;
  const auto source = static_cast<unsigned long>(e->xclient.data.l[0]);
  if (type == enter_) {
    source_ = source;
    pending_source_ = 0;
    // Up to three types in the message itself; bit 0 says the rest are in XdndTypeList.
    source_offers_files_ = false;
    for (int i = 2; i <= 4; ++i) {
      if (static_cast<unsigned long>(e->xclient.data.l[i]) == uri_list_) source_offers_files_ = true;
    }
    if ((e->xclient.data.l[1] & 1) != 0 && !source_offers_files_) pending_source_ = source;
    hovering_ = source_offers_files_ || pending_source_ != 0;
  } else if (type == position_) {
    // An enter that went by unseen: the types are read from the source.
    if (source != source_) {
      source_ = source;
      pending_source_ = source;
    }
    hovering_ = source_offers_files_ || pending_source_ == source;
  } else if (type == leave_ || type == drop_) {
    hovering_ = false;
  }
}

bool DragHover::offers_files(unsigned long source) {
  auto* dpy = static_cast<Display*>(display_);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(dpy, source, type_list_, 0, 1024, False, XA_ATOM, &actual, &format, &count,
                                        &after, &data);
  // No list to read (a source that names three types or fewer): it is taken at its word.
  bool files = status != Success || actual != XA_ATOM || format != 32;
  if (!files) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) files = files || atoms[i] == uri_list_;
  }
  if (data != nullptr) XFree(data);
  return files;
}

void DragHover::observe() {
  if (display_ == nullptr || pending_source_ == 0) return;
  source_offers_files_ = offers_files(pending_source_);
  if (hovering_) hovering_ = source_offers_files_;
  pending_source_ = 0;
}

}  // namespace wenlo_kit::host
