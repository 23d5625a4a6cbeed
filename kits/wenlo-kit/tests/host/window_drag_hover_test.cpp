// Files dragged over a real window: another X client plays the drag source and sends the drag
// messages; the window reports hovered files while a drag that offers files is over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/ui/ui.hpp"
#include "wenlo_kit_testing/xvfb.hpp"

// After the kit's headers: Xlib's macros (None, Bool, …) would clash with their names.
#include <X11/Xlib.h>

namespace {

using namespace wenlo_kit;

constexpr const char* kChild = "WENLO_DRAG_HOVER_CHILD";
constexpr const char* kTitle = "wenlo drag hover";

std::string self_path() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The top-level window with our title, from the other client's side.
Window find_window(Display* dpy) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) != 0 && name != nullptr) {
      if (std::string(name) == kTitle) found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct Source {
  Display* dpy = XOpenDisplay(nullptr);
  Window self = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  ~Source() {
    XDestroyWindow(dpy, self);
    XCloseDisplay(dpy);
  }
  void send(Window target, const char* message, long l1 = 0, const char* type = nullptr) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(dpy, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(self);
    e.xclient.data.l[1] = l1;
    if (type != nullptr) e.xclient.data.l[2] = static_cast<long>(XInternAtom(dpy, type, False));
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
  }
};

TEST(WindowDragHover, FilesDraggedOverTheWindowAreReported) {
  if (std::getenv(kChild) == nullptr) {
    const auto r = wenlo_kit_testing::xvfb_run(std::string("env ") + kChild + "=1 " + self_path() +
                                               " --gtest_filter=WindowDragHover.*");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return;
  }
  WindowOptions options;
  options.title = kTitle;
  options.width = 320;
  options.height = 200;
  options.watch_desktop_theme = false;
  auto host = WindowHost::open(options);
  ASSERT_TRUE(host.has_value());
  bool hovered = false;
  const auto frame = [&] {
    (*host)->run_frame([&](Ui& ui) { hovered = !ui_input::no_hovered_files(ui.ctx()); }, false);
  };
  // Waits on the event itself, bounded generously.
  const auto until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) frame();
    return done();
  };
  frame();
  Source source;
  ASSERT_NE(source.dpy, nullptr);
  Window target = 0;
  ASSERT_TRUE(until([&] { return (target = find_window(source.dpy)) != 0; }));

  source.send(target, "XdndEnter", 5L << 24, "text/uri-list");
  EXPECT_TRUE(until([&] { return hovered; }));
  source.send(target, "XdndLeave");
  EXPECT_TRUE(until([&] { return !hovered; }));

  // Plain text offers no files.
  source.send(target, "XdndEnter", 5L << 24, "text/plain");
  source.send(target, "XdndPosition");
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(hovered);
  source.send(target, "XdndLeave");
  for (int i = 0; i < 3; ++i) frame();

  // A drag whose enter went by unseen still shows once it moves over the window.
  Source other;
  other.send(target, "XdndPosition");
  EXPECT_TRUE(until([&] { return hovered; }));
  other.send(target, "XdndDrop");
  EXPECT_TRUE(until([&] { return !hovered; }));
}

}  // namespace
