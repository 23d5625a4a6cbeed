#pragma once
// What the frame logic asks of the window and its toolkit.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvane_app_core {

// accent << 24 | preference << 16 | reduced motion << 8 | density.
using ThemeKey = std::uint32_t;

struct DroppedFile {
  std::optional<std::filesystem::path> path;  // none for a drop that carries only bytes
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // True while the window has a close request pending this frame.
  virtual bool close_requested() = 0;
  // The files dropped on the window this frame.
  virtual std::vector<DroppedFile> dropped_files() = 0;
  virtual void cancel_close() = 0;
  virtual void close() = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void apply_theme(ThemeKey key) = 0;
  // Asks for another frame. Called from the worker and audio threads as well: must be thread-safe.
  virtual void request_repaint() = 0;
  // Asks for a frame this many seconds from now at the latest (GUI thread, during a frame).
  virtual void request_repaint_after(double seconds) = 0;
};

}  // namespace tolvane_app_core
