#pragma once
// The window: GLFW on X11 with an OpenGL 3.3 core context, Dear ImGui's GLFW and OpenGL 3
// backends, the kit context fed from the window's events. Each frame waits for input or a
// requested repaint, runs the ui and shows it; the pixels can be read back as a PNG.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "wenlo_kit/host/png.hpp"
#include "wenlo_kit/theme/desktop_theme.hpp"
#include "wenlo_kit/ui/context.hpp"

struct GLFWwindow;

namespace wenlo_kit {
namespace host {
class WindowMoves;
class DragHover;
}

struct HostError {
  enum class Kind : std::uint8_t { Init, Window, Screenshot };
  Kind kind;
  std::string detail;
};
// "the window system could not start: {}", "could not open a window: {}",
// "could not write the screenshot: {}".
std::string to_string(const HostError& error);

struct WindowOptions {
  std::string title;  // the caller names its own window
  int width = 1420;
  int height = 880;
  int min_width = 0;
  int min_height = 0;
  bool visible = true;
  // Off: no system title bar or frame; the ui draws its own and moves the window by commands.
  bool decorated = true;
  std::string x11_class;  // class and instance name; empty: GLFW's default
  std::optional<PngImage> icon;
  Color32 clear_color = Color32::from_rgb(0, 0, 0);
  // Frames advance a scripted clock (1/60 s each, plus `advance`) instead of the wall clock.
  bool scripted_clock = false;
  // Ask the desktop whether it prefers dark or light (a thread polls it every 2 s).
  bool watch_desktop_theme = true;
};

class WindowHost {
public:
  static base_core::expected<std::unique_ptr<WindowHost>, HostError> open(WindowOptions options,
                                                                         ContextOptions context = {});
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  Context& ctx() { return *ctx_; }
  // Waits (unless wait is false) until input arrives or a repaint is due, runs one frame of ui
  // and shows it. False once the window has closed.
  bool run_frame(const Context::UiFn& ui, bool wait = true);
  // Frames until the window closes.
  void run(const Context::UiFn& ui);
  // Input for the next frame as if the window system had sent it (gallery scripts).
  void inject(Event event);
  void advance(double seconds) { script_time_ += seconds > 0.0 ? seconds : 0.0; }
  void set_clear_color(Color32 c) { options_.clear_color = c; }
  const FrameOutput& last_output() const { return last_output_; }
  // The pixels of the last shown frame.
  const PngImage& last_pixels() const { return pixels_; }
  // Keep the pixels of every frame from now on (read back before the buffers swap).
  void capture_frames(bool on) { capture_ = on; }
  base_core::expected<void, HostError> screenshot(const std::filesystem::path& png) const;
  bool is_open() const { return window_ != nullptr && !closed_; }

private:
  WindowHost() = default;
  struct Callbacks;
  RawInput collect_input();
  void apply_output(const FrameOutput& out);

  WindowOptions options_;
  GLFWwindow* window_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<DesktopThemeWatcher> desktop_;  // stopped before the context goes
  std::vector<Event> events_;
  std::vector<std::string> dropped_;
  ViewportInfo viewport_;
  FrameOutput last_output_;
  PngImage pixels_;
  bool capture_ = false;
  bool closed_ = false;
  double script_time_ = 0.0;
  std::uint64_t frames_ = 0;
  std::optional<Vec2> pointer_;
  std::vector<void*> cursors_;
  std::unique_ptr<host::WindowMoves> moves_;
  std::unique_ptr<host::DragHover> drag_;
};

}  // namespace wenlo_kit
