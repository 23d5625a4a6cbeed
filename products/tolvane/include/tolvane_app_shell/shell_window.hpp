#pragma once
// The application in its window: the window host with the kit's look, the App built over it
// (window, dialogs and language ports), and one frame of logic and ui passes at a time.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base_core/expected.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_shell/root_view.hpp"
#include "wenlo_kit/host/window_host.hpp"

namespace tolvane_app_shell {

struct ShellOptions {
  std::optional<std::filesystem::path> file;  // FILE from the command line
  std::optional<wenlo_kit::PngImage> icon;
  int width = 1420;
  int height = 880;
  bool scripted_clock = false;
  ShellHooks hooks;
};

// The window options of the main window.
wenlo_kit::WindowOptions native_options(const ShellOptions& options);
// The toolkit context of the main window: two passes a frame, so that a dialog or popup that
// appears is measured in a pass thrown away and shown in place in the same frame.
wenlo_kit::ContextOptions context_options();

// The embedded 256 x 256 window icon, decoded; none when it does not decode.
std::optional<wenlo_kit::PngImage> window_icon();

class ShellWindow {
 public:
  // The error is the window system's reason in words.
  static base_core::expected<std::unique_ptr<ShellWindow>, std::string> open(ShellOptions options);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  // One frame (waiting for input or a repaint first when asked); false once the window closed.
  bool frame(bool wait = true);
  void run();

  wenlo_kit::WindowHost& host() { return *host_; }
  tolvane_app_core::App& app() { return *app_; }

 private:
  ShellWindow() = default;
  std::unique_ptr<wenlo_kit::WindowHost> host_;
  ShellHooks hooks_;
  std::unique_ptr<tolvane_app_core::App> app_;  // released before the window
};

// Runs the main window until it closes; the error is the reason it could not start.
base_core::expected<void, std::string> run_gui(std::optional<wenlo_kit::PngImage> icon,
                                              std::optional<std::filesystem::path> file);

}  // namespace tolvane_app_shell
