/*
 * Runs a desktop window with GLFW and OpenGL and feeds it to a Context one frame at a time. open()
 * builds everything in dependency order and installs static callbacks, which find their host
 * through the window's user pointer. Between frames the callbacks fill event and drop queues and
 * update the viewport flags; run_frame() waits or polls, drains them through collect_input(), runs
 * the ui, draws, swaps, and then carries out the frame's commands in apply_output(). Closing is a
 * negotiation: a request from the desktop is shown to the ui for one frame, and the window closes
 * unless that frame cancels it.
 */
#include "wenlo_kit/host/window_host.hpp"

#include <GLFW/glfw3.h>

#include <cmath>
#include <limits>
#include <utility>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "drag_hover.hpp"
#include "window_moves.hpp"
#include "wenlo_kit/host/open_url.hpp"

namespace wenlo_kit {

std::string to_string(const HostError& error) {
  switch (error.kind) {
    case HostError::Kind::Init: return "the window system could not start: " + error.detail;
    case HostError::Kind::Window: return "could not open a window: " + error.detail;
    case HostError::Kind::Screenshot: return "could not write the screenshot: " + error.detail;
  }
  return error.detail;
}

namespace {

// GLFW calls report failure only by a null or false result, so the callback leaves its text here
// for open() to read. A later success does not clear it.
std::string& last_glfw_error() {
  static std::string text;
  return text;
}

// GLFW guarantees the description only until the callback returns, hence the copy. Assigning a
// null pointer to a std::string is undefined, so null becomes "?".
void on_glfw_error(int, const char* description) { last_glfw_error() = description != nullptr ? description : "?"; }

Modifiers modifiers_of(int mods) {
  Modifiers m;
  m.alt = (mods & GLFW_MOD_ALT) != 0;
  m.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
  m.shift = (mods & GLFW_MOD_SHIFT) != 0;
  m.command = m.ctrl;  // the command key is Ctrl here
  return m;
}

// Printable keys follow the keyboard layout (Z and Y swap on a German keyboard).
int layout_key(int key, int scancode) {
  // Only codes 32 to 96 are looked up by name. Arrows, function keys and the keypad keep their own
  // codes, so key_of() can still tell a keypad digit apart.
  if (key < GLFW_KEY_SPACE || key > GLFW_KEY_GRAVE_ACCENT) return key;
  const char* name = glfwGetKeyName(key, scancode);
  // A name longer than one byte, such as "ü" in UTF-8, has no matching GLFW code, so the physical
  // key is kept.
  if (name == nullptr || name[0] == '\0' || name[1] != '\0') return key;
  const char c = name[0];
  // On a German keyboard the key at the US Y position is named "z": 65 + 25 = 90, which is
  // GLFW_KEY_Z.
  if (c >= 'a' && c <= 'z') return GLFW_KEY_A + (c - 'a');
  if (c >= '0' && c <= '9') return GLFW_KEY_0 + (c - '0');
  return key;
}

// Translates by offset, so the letters, digits and function keys in Key must stay contiguous and
// in GLFW's order: GLFW_KEY_C is two past A and becomes Key::A + 2. A key with no counterpart
// gives nullopt, and the key callback then queues nothing.
std::optional<Key> key_of(int k) {
  if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return static_cast<Key>(static_cast<int>(Key::A) + (k - GLFW_KEY_A));
  if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - GLFW_KEY_0));
  if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - GLFW_KEY_F1));
  // Keypad digits become the same keys as the top row, so the ui cannot tell them apart.
  if (k >= GLFW_KEY_KP_0 && k <= GLFW_KEY_KP_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - GLFW_KEY_KP_0));
  switch (k) {
    case GLFW_KEY_DOWN: return Key::ArrowDown;
    case GLFW_KEY_LEFT: return Key::ArrowLeft;
    case GLFW_KEY_RIGHT: return Key::ArrowRight;
    case GLFW_KEY_UP: return Key::ArrowUp;
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_INSERT: return Key::Insert;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_COMMA: return Key::Comma;
    case GLFW_KEY_MINUS:
    case GLFW_KEY_KP_SUBTRACT: return Key::Minus;
    case GLFW_KEY_PERIOD:
    case GLFW_KEY_KP_DECIMAL: return Key::Period;
    case GLFW_KEY_KP_ADD: return Key::Plus;
    case GLFW_KEY_EQUAL: return Key::Equals;
    case GLFW_KEY_SEMICOLON: return Key::Semicolon;
    case GLFW_KEY_LEFT_BRACKET: return Key::OpenBracket;
    case GLFW_KEY_RIGHT_BRACKET: return Key::CloseBracket;
    case GLFW_KEY_BACKSLASH: return Key::Backslash;
    case GLFW_KEY_SLASH:
    case GLFW_KEY_KP_DIVIDE: return Key::Slash;
    case GLFW_KEY_GRAVE_ACCENT: return Key::Backtick;
    case GLFW_KEY_APOSTROPHE: return Key::Quote;
    default: return std::nullopt;
  }
}

// Encodes one code point as one to four bytes. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80
// | 0x02 and 0x80 | 0x2C give E2 82 AC. A value that is not a valid character gives an empty
// string, which the character callback drops.
std::string utf8(unsigned int c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Surrogate halves are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) return s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The diagonal resize shapes are handled by set_diagonal_cursor() before this is asked; if that
// declines them they end up as the arrow.
int glfw_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::PointingHand: return GLFW_HAND_CURSOR;
    case CursorIcon::Text: return GLFW_IBEAM_CURSOR;
    case CursorIcon::ResizeHorizontal: return GLFW_HRESIZE_CURSOR;
    case CursorIcon::ResizeVertical: return GLFW_VRESIZE_CURSOR;
    case CursorIcon::Move:
    case CursorIcon::Grab:
    case CursorIcon::Grabbing: return GLFW_HAND_CURSOR;
    default: return GLFW_ARROW_CURSOR;
  }
}

}  // namespace

// GLFW takes plain function pointers, so these are static and recover the host from the window.
// Input is only queued here; the ui sees it when the next frame collects it.
struct WindowHost::Callbacks {
  static WindowHost& host(GLFWwindow* w) { return *static_cast<WindowHost*>(glfwGetWindowUserPointer(w)); }
  static void key(GLFWwindow* w, int key, int scancode, int action, int mods) {
    const auto k = key_of(layout_key(key, scancode));
    if (!k) return;
    // A held key arrives as GLFW_REPEAT, which counts as pressed and also sets the repeat flag.
    host(w).events_.push_back(Event::key_event(*k, action != GLFW_RELEASE, modifiers_of(mods), action == GLFW_REPEAT));
  }
  static void character(GLFWwindow* w, unsigned int c) {
    // Only committed text arrives here: GLFW hands over no input-method composition.
    std::string s = utf8(c);
    if (!s.empty()) host(w).events_.push_back(Event::text_event(std::move(s)));
  }
  static void cursor_pos(GLFWwindow* w, double x, double y) {
    const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    host(w).pointer_ = p;
    host(w).events_.push_back(Event::pointer_moved(p));
    // While a drag runs its source holds the pointer: motion here means no drag is over us.
    host(w).drag_->ended();
  }
  static void cursor_enter(GLFWwindow* w, int entered) {
    if (!entered) {
      host(w).pointer_.reset();
      host(w).events_.push_back(Event::pointer_gone());
    }
  }
  static void mouse_button(GLFWwindow* w, int button, int action, int mods) {
    // Extra mouse buttons are dropped before the cast, which would otherwise make a PointerButton
    // outside the supported range.
    if (button < 0 || button >= kPointerButtons) return;
    // GLFW's button callback carries no position, so it is asked for here.
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    host(w).events_.push_back(
        Event::pointer_button(p, static_cast<PointerButton>(button), action == GLFW_PRESS, modifiers_of(mods)));
  }
  static void scroll(GLFWwindow* w, double dx, double dy) {
    // The scroll callback carries no modifier bits, so the live key state is read instead.
    Modifiers m;
    m.ctrl = m.command = glfwGetKey(w, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS || glfwGetKey(w, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS;
    m.shift = glfwGetKey(w, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS || glfwGetKey(w, GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS;
    host(w).events_.push_back(Event::wheel({static_cast<float>(dx), static_cast<float>(dy)}, m));
  }
  static void focus(GLFWwindow* w, int focused) {
    host(w).viewport_.focused = focused != 0;
    host(w).events_.push_back(Event::window_focused(focused != 0));
  }
  static void maximize(GLFWwindow* w, int maximized) { host(w).viewport_.maximized = maximized != 0; }
  static void iconify(GLFWwindow* w, int iconified) { host(w).viewport_.minimized = iconified != 0; }
  static void close(GLFWwindow* w) {
    // Stays set until collect_input() has passed it to one frame.
    host(w).viewport_.close_requested = true;
    glfwSetWindowShouldClose(w, GLFW_FALSE);  // the ui decides whether the window closes
  }
  static void drop(GLFWwindow* w, int count, const char** paths) {
    host(w).drag_->ended();
    // Several drops between two frames add up in the same list.
    for (int i = 0; i < count; ++i) host(w).dropped_.emplace_back(paths[i]);
  }
  // Damaged window contents bring no input event, so a repaint is requested explicitly.
  static void refresh(GLFWwindow* w) { host(w).ctx_->repaint_signal().raise(); }
};

base_core::expected<std::unique_ptr<WindowHost>, HostError> WindowHost::open(WindowOptions options,
                                                                           ContextOptions context) {
  // Both the error callback and the init hint have to precede glfwInit(): the first to catch its
  // error text, the second because init hints are read only there.
  glfwSetErrorCallback(on_glfw_error);
  glfwInitHint(GLFW_JOYSTICK_HAT_BUTTONS, GLFW_FALSE);
  if (!glfwInit()) return base_core::unexpected(HostError{HostError::Kind::Init, last_glfw_error()});
  // A 3.3 core context matches the "#version 330 core" shaders requested below; change the two
  // together.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_VISIBLE, options.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, options.decorated ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  // Window hints are read at creation, so the class name cannot be set after the next call.
  if (!options.x11_class.empty()) host::set_window_class_hints(options.x11_class.c_str());
  GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    // Copied before glfwTerminate(), so that an error raised while shutting down cannot replace
    // the reason.
    const std::string why = last_glfw_error();
    glfwTerminate();
    return base_core::unexpected(HostError{HostError::Kind::Window, why});
  }
  std::unique_ptr<WindowHost> host(new WindowHost());
  host->options_ = options;
  host->window_ = window;
  host->moves_ = std::make_unique<host::WindowMoves>(window, options.min_width, options.min_height);
  host->drag_ = std::make_unique<host::DragHover>(window);
  // An icon is used only if its buffer holds exactly four bytes per pixel: 32 by 32 needs 4096.
  // Otherwise GLFW would read past the end, so the icon is skipped without an error.
  if (options.icon && options.icon->width > 0 && options.icon->height > 0 &&
      options.icon->rgba.size() == static_cast<std::size_t>(options.icon->width) * static_cast<std::size_t>(options.icon->height) * 4) {
    GLFWimage image{options.icon->width, options.icon->height, options.icon->rgba.data()};
    glfwSetWindowIcon(window, 1, &image);
  }
  // A minimum of zero or less leaves that dimension unlimited. No maximum is ever set.
  if (options.min_width > 0 || options.min_height > 0) {
    glfwSetWindowSizeLimits(window, options.min_width > 0 ? options.min_width : GLFW_DONT_CARE,
                            options.min_height > 0 ? options.min_height : GLFW_DONT_CARE, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
  }
  glfwMakeContextCurrent(window);
  // Acts on the current context, so it must follow glfwMakeContextCurrent(). Buffer swaps then
  // wait for the display's refresh, which paces continuous repainting.
  glfwSwapInterval(1);
  // These two override whatever the caller put in the options.
  context.headless = false;
  context.paced_input = true;
  host->ctx_ = std::make_unique<Context>(context);
  ImGui::SetCurrentContext(host->ctx_->imgui());
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the kit sets the cursor
  // The false keeps the backend from installing GLFW callbacks of its own; input goes through
  // Callbacks.
  if (!ImGui_ImplGlfw_InitForOpenGL(window, false) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    return base_core::unexpected(HostError{HostError::Kind::Window, "the OpenGL 3 renderer did not start"});
  }
  // The first hook starts a frame in both backends; the second replaces the font texture, freeing
  // the old one before uploading the new.
  host->ctx_->set_backend_hooks(BackendHooks{
      [] {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
      },
      [] {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
      }});
  // glfwPostEmptyEvent() may be called from any thread and ends a blocking wait in run_frame().
  host->ctx_->repaint_signal().set_waker([] { glfwPostEmptyEvent(); });
  if (host->options_.watch_desktop_theme) {
    // The watcher keeps a raw pointer into the Context, so it has to be destroyed before ctx_.
    RepaintSignal* repaint = &host->ctx_->repaint_signal();
    host->desktop_ = std::make_unique<DesktopThemeWatcher>(default_desktop_theme_probe(), std::chrono::seconds(2),
                                                           [repaint] { repaint->raise(); });
  }
  // Set before the callbacks, which dereference it unchecked. The host lives on the heap, so the
  // pointer survives moves of the unique_ptr.
  glfwSetWindowUserPointer(window, host.get());
  glfwSetKeyCallback(window, Callbacks::key);
  glfwSetCharCallback(window, Callbacks::character);
  glfwSetCursorPosCallback(window, Callbacks::cursor_pos);
  glfwSetCursorEnterCallback(window, Callbacks::cursor_enter);
  glfwSetMouseButtonCallback(window, Callbacks::mouse_button);
  glfwSetScrollCallback(window, Callbacks::scroll);
  glfwSetWindowFocusCallback(window, Callbacks::focus);
  glfwSetWindowMaximizeCallback(window, Callbacks::maximize);
  glfwSetWindowIconifyCallback(window, Callbacks::iconify);
  glfwSetWindowCloseCallback(window, Callbacks::close);
  glfwSetDropCallback(window, Callbacks::drop);
  glfwSetWindowRefreshCallback(window, Callbacks::refresh);
  // The callbacks report changes only, so the starting state is read once.
  host->viewport_.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
  host->viewport_.maximized = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) != 0;
  return host;
}

// The order matters: the theme watcher goes first because it points into the Context, the backends
// shut down while their ImGui context still exists, and the window goes last because its OpenGL
// context owns the renderer's objects.
WindowHost::~WindowHost() {
  desktop_.reset();
  if (window_ == nullptr) return;
  ImGui::SetCurrentContext(ctx_->imgui());
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ctx_.reset();
  for (void* c : cursors_) {
    if (c != nullptr) glfwDestroyCursor(static_cast<GLFWcursor*>(c));
  }
  glfwDestroyWindow(window_);
  // GLFW stays initialised until the process ends (a later window reuses it): terminating it
  // unloads Mesa's driver, whose last allocations then show as leaks from code no longer mapped.
}

// Queued events take the same path as real ones. A non-empty queue also keeps run_frame() from
// blocking.
void WindowHost::inject(Event event) {
  if (event.kind == Event::Kind::PointerMoved || event.kind == Event::Kind::PointerButton) pointer_ = event.pos;
  events_.push_back(std::move(event));
}

// Empties the queues, so each event and dropped file reaches exactly one frame.
RawInput WindowHost::collect_input() {
  RawInput raw;
  int w = 0, h = 0;
  glfwGetWindowSize(window_, &w, &h);
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(window_, &fw, &fh);
  raw.screen_rect = Rect::from_min_size({}, {static_cast<float>(w), static_cast<float>(h)});
  // A framebuffer 1600 pixels wide behind a window of 800 units gives 2.0. A zero width falls back
  // to 1 instead of dividing by zero.
  raw.pixels_per_point = w > 0 ? static_cast<float>(fw) / static_cast<float>(w) : 1.0f;
  // The scripted clock depends on the frame count, not on real time: frame 30 is at 0.5 seconds
  // plus script_time_, however long the frames took.
  raw.time = options_.scripted_clock ? static_cast<double>(frames_) / 60.0 + script_time_ : glfwGetTime();
  raw.events = std::exchange(events_, {});
  raw.dropped_files = std::exchange(dropped_, {});
  // The paths of hovering files are known only at the drop.
  if (drag_->hovering()) raw.hovered_files.emplace_back();
  // Read live, so a held modifier is known even in a frame without key events.
  raw.modifiers.ctrl = raw.modifiers.command = glfwGetKey(window_, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS ||
                                              glfwGetKey(window_, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS;
  raw.modifiers.shift =
      glfwGetKey(window_, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS || glfwGetKey(window_, GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS;
  raw.modifiers.alt =
      glfwGetKey(window_, GLFW_KEY_LEFT_ALT) == GLFW_PRESS || glfwGetKey(window_, GLFW_KEY_RIGHT_ALT) == GLFW_PRESS;
  raw.viewport = viewport_;
  raw.viewport.fullscreen = glfwGetWindowMonitor(window_) != nullptr;
  // Cleared only after the copy into raw, so the ui sees a request once.
  viewport_.close_requested = false;
  return raw;
}

void WindowHost::apply_output(const FrameOutput& out) {
  // Collected over the whole list, so a cancel wins over a close whichever comes first.
  bool close = false, cancel = false;
  for (const ViewportCommand& c : out.commands) {
    switch (c.kind) {
      case ViewportCommand::Kind::Close: close = true; break;
      case ViewportCommand::Kind::CancelClose: cancel = true; break;
      case ViewportCommand::Kind::Title: glfwSetWindowTitle(window_, c.text.c_str()); break;
      case ViewportCommand::Kind::Minimize: glfwIconifyWindow(window_); break;
      case ViewportCommand::Kind::Maximize: glfwMaximizeWindow(window_); break;
      case ViewportCommand::Kind::Restore: glfwRestoreWindow(window_); break;
      case ViewportCommand::Kind::Focus: glfwFocusWindow(window_); break;
      case ViewportCommand::Kind::Fullscreen: break;  // not offered on this platform
      case ViewportCommand::Kind::BeginMove: moves_->begin(std::nullopt); break;
      case ViewportCommand::Kind::BeginResize:
        // The edge arrives as a plain number, so it is checked before the cast; larger values are
        // ignored.
        if (c.edge <= static_cast<std::uint8_t>(ResizeEdge::SouthWest)) moves_->begin(static_cast<ResizeEdge>(c.edge));
        break;
    }
  }
  if (out.copied_text) glfwSetClipboardString(window_, out.copied_text->c_str());
  for (const std::string& url : out.open_urls) open_url_in_browser(url);
  if (!host::set_diagonal_cursor(window_, out.cursor)) {
    const auto shape = static_cast<std::size_t>(out.cursor);
    // The cache is indexed by the shape's enum value and grows on demand: shape 5 needs six slots.
    // A cursor that could not be created stays null, which gives the default arrow and is tried
    // again next time.
    if (cursors_.size() <= shape) cursors_.resize(shape + 1, nullptr);
    if (cursors_[shape] == nullptr) cursors_[shape] = glfwCreateStandardCursor(glfw_cursor(out.cursor));
    glfwSetCursor(window_, static_cast<GLFWcursor*>(cursors_[shape]));
  }
  if (close && !cancel) closed_ = true;
}

bool WindowHost::run_frame(const Context::UiFn& ui, bool wait) {
  if (!is_open()) return false;
  // Blocks only when nothing is due. A move or resize of our own must keep polling, since follow()
  // advances the window once per frame.
  if (wait && !last_output_.repaint && events_.empty() && !moves_->active()) {
    const double after = last_output_.repaint_after;
    // An infinite delay means no repaint is planned, so only an event or the waker ends the wait.
    if (std::isfinite(after)) {
      glfwWaitEventsTimeout(after);
    } else {
      glfwWaitEvents();
    }
  } else {
    glfwPollEvents();
  }
  drag_->observe();
  moves_->follow();
  // Saved now because collect_input() clears the flag, and the answer is known only after the ui
  // has run.
  const bool close_requested = viewport_.close_requested;
  ImGui::SetCurrentContext(ctx_->imgui());
  if (desktop_ != nullptr) ctx_->styles().set_system_theme(desktop_->current());
  last_output_ = ctx_->run_frame(collect_input(), ui);
  ++frames_;
  int fw = 0, fh = 0;
  // The viewport is in pixels, which can differ from the window size used for layout.
  glfwGetFramebufferSize(window_, &fw, &fh);
  glViewport(0, 0, fw, fh);
  const Color32 c = options_.clear_color.to_unmultiplied();
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Read before the swap, after which the back buffer's contents are undefined. An empty
  // framebuffer keeps the previous capture.
  if (capture_ && fw > 0 && fh > 0) {
    std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    pixels_.width = fw;
    pixels_.height = fh;
    pixels_.rgba.resize(bottom_up.size());
    const std::size_t row = static_cast<std::size_t>(fw) * 4;
    // OpenGL returns the bottom row first, so rows are reversed: with three rows, output row 0
    // comes from source row 2.
    for (int y = 0; y < fh; ++y) {
      std::copy_n(bottom_up.data() + static_cast<std::size_t>(fh - 1 - y) * row, row,
                  pixels_.rgba.data() + static_cast<std::size_t>(y) * row);
    }
  }
  glfwSwapBuffers(window_);
  apply_output(last_output_);
  // A close request that the ui did not cancel closes the window.
  if (close_requested) {
    bool cancelled = false;
    for (const auto& cmd : last_output_.commands) cancelled |= cmd.kind == ViewportCommand::Kind::CancelClose;
    if (!cancelled) closed_ = true;
  }
  return is_open();
}

void WindowHost::run(const Context::UiFn& ui) {
  while (run_frame(ui)) {
  }
}

// Writes the pixels of the last captured frame without drawing, so a frame with capture_ on must
// have run before.
base_core::expected<void, HostError> WindowHost::screenshot(const std::filesystem::path& png) const {
  auto written = write_png(png, pixels_);
  if (!written) return base_core::unexpected(HostError{HostError::Kind::Screenshot, png.string() + ": " + written.error()});
  return {};
}

}  // namespace wenlo_kit
