#pragma once
// The toolkit context: one Dear ImGui context with the kit's memory, input, focus, passes,
// layers, styles, fonts and accessibility records around it. GUI thread only, except
// `repaint_signal`, which any thread may raise.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "wenlo_kit/access/access_recorder.hpp"
#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/ui/focus_manager.hpp"
#include "wenlo_kit/ui/frame_input.hpp"
#include "wenlo_kit/ui/kit_memory.hpp"
#include "wenlo_kit/ui/kit_style.hpp"
#include "wenlo_kit/ui/layers.hpp"
#include "wenlo_kit/ui/pass_controller.hpp"
#include "wenlo_kit/ui/response.hpp"

struct ImGuiContext;

namespace wenlo_kit {

class Ui;
class ImGuiInputQueue;

enum class CursorIcon : std::uint8_t {
  Default, PointingHand, Text, ResizeHorizontal, ResizeVertical, ResizeNwSe, ResizeNeSw, Grab, Grabbing,
  NotAllowed, Move
};

// What the ui asks of its window.
struct ViewportCommand {
  enum class Kind : std::uint8_t {
    Close, CancelClose, Title, Minimize, Maximize, Restore, Fullscreen, Focus,
    BeginMove,    // the window follows the pointer while the primary button stays down
    BeginResize,  // the edge `edge` follows the pointer (ResizeEdge)
  };
  Kind kind = Kind::Close;
  bool flag = false;
  std::string text;
  std::uint8_t edge = 0;

  static ViewportCommand of(Kind kind) {
    ViewportCommand c;
    c.kind = kind;
    return c;
  }
};

// The window edge a resize drags: North, South, East, West, then the four corners.
enum class ResizeEdge : std::uint8_t { North, South, East, West, NorthEast, SouthEast, NorthWest, SouthWest };

struct FrameOutput {
  bool repaint = false;                                           // run another frame at once
  double repaint_after = std::numeric_limits<double>::infinity();  // or after this many seconds
  std::vector<ViewportCommand> commands;
  std::optional<std::string> copied_text;
  std::vector<std::string> open_urls;
  CursorIcon cursor = CursorIcon::Default;
  int passes = 0;
  std::vector<std::string> discard_reasons;
};

// A widget as the last pass saw it.
struct WidgetRecord {
  WidgetId id;
  LayerId layer;
  Rect rect;
  Rect interact_rect;
  Sense sense;
  bool enabled = true;
  bool contains_pointer = false;
  bool hovered = false;
  bool clicked = false;
  bool has_focus = false;
};

struct ContextOptions {
  int max_passes = 1;
  // Without a window the font atlas is built in memory only (no texture).
  bool headless = true;
  // A window's input: the kit takes the events at the pace Dear ImGui does (a press and its
  // release in frames of their own), and a frame that took input or left some queued asks for
  // the next. Off, a frame takes all of its events at once (scripted tests).
  bool paced_input = false;
};

// What a window host does around Dear ImGui's frame: its backends' new-frame calls, and
// uploading the font atlas again after fonts were added.
struct BackendHooks {
  std::function<void()> new_frame;
  std::function<void()> fonts_changed;
};

// Thread-safe repaint request; the host's wake-up hook ends its wait for events.
class RepaintSignal {
public:
  void raise();
  bool take() { return raised_.exchange(false); }
  void set_waker(std::function<void()> wake) { waker_ = std::move(wake); }

private:
  std::atomic<bool> raised_{false};
  std::function<void()> waker_;
};

struct AreaScope;

class Context {
public:
  explicit Context(ContextOptions options = {});
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  using UiFn = std::function<void(Ui&)>;
  // Runs one frame: every pass of ui in the background layer's root ui (a discarded pass runs
  // again while the pass limit allows), then orders the layers and renders Dear ImGui's draw data.
  FrameOutput run_frame(RawInput input, const UiFn& ui);

  KitMemory& memory() { return memory_; }
  const KitMemory& memory() const { return memory_; }
  FrameInput& input() { return input_; }
  const FrameInput& input() const { return input_; }
  FocusManager& focus() { return focus_; }
  const FocusManager& focus() const { return focus_; }
  PassController& passes() { return passes_; }
  const PassController& passes() const { return passes_; }
  LayerRegistry& layers() { return layers_; }
  const LayerRegistry& layers() const { return layers_; }
  AccessRecorder& access() { return access_; }
  const AccessRecorder& access() const { return access_; }
  StyleSet& styles() { return styles_; }
  const StyleSet& styles() const { return styles_; }
  const StyleRef& style() const { return styles_.style(); }
  FontSet& fonts() { return *fonts_; }
  const FontSet& fonts() const { return *fonts_; }
  RepaintSignal& repaint_signal() { return repaint_signal_; }
  void set_backend_hooks(BackendHooks hooks) { hooks_ = std::move(hooks); }
  ImGuiContext* imgui() const { return imgui_; }

  // Every shape painted in the frame's shown pass also goes to this recorder (null: none).
  void set_recorder(Recorder* recorder) { recorder_ = recorder; }
  Recorder* recorder() const { return recorder_; }
  // Where painters of the running pass record (null when nobody records).
  Recorder* pass_recorder() { return recorder_ != nullptr ? &pass_recorder_ : nullptr; }

  // Input time of the frame in seconds, and the frame number (1 in the first frame).
  double time() const { return input_.time(); }
  std::uint64_t frame_nr() const { return frame_nr_; }

  void request_repaint() { output_.repaint = true; }
  void request_repaint_after(double seconds);
  void copy_text(std::string text) { output_.copied_text = std::move(text); }
  void open_url(std::string url) { output_.open_urls.push_back(std::move(url)); }
  void send_viewport_command(ViewportCommand command) { output_.commands.push_back(std::move(command)); }
  void set_cursor(CursorIcon icon) { output_.cursor = icon; }
  const FrameOutput& output() const { return output_; }

  // The widget as the previous pass left it (this frame's first pass sees the last frame's).
  const WidgetRecord* previous_response(WidgetId id) const;
  // Whether the widget of the previous pass is hovered by this frame's pointer (before it is
  // drawn again: a bar finds the title the pointer slid onto).
  bool hovered_now(WidgetId id) const;
  // Senses rect for a widget: hover, clicks, drags, focus; records it for this pass.
  Response interact(const LayerId& layer, WidgetId id, const Rect& rect, const Rect& clip, Sense sense,
                    bool enabled);
  // A painter on a layer with no area of its own (a scrim over the screen, a drag preview).
  Painter layer_painter(const LayerId& layer);
  Rect screen_rect() const { return input_.screen_rect(); }

  // Layered areas (used by Area).
  AreaScope begin_area(const LayerId& layer, std::optional<Vec2> pos, Align2 pivot, bool interactable);
  void end_area(AreaScope& scope, const Rect& content);
  Canvas* canvas_of(const LayerId& layer);
  bool is_sizing_layer(const LayerId& layer) const;

private:
  struct Hits {
    std::optional<LayerId> layer;
    std::vector<WidgetId> contains;
    WidgetId click;
    WidgetId drag;
  };
  void begin_frame(RawInput raw);
  void hit_test();
  void begin_pass();
  void begin_imgui_frame(Vec2 size, double dt, bool first_pass);
  void end_pass();
  void end_frame();
  void rebuild_fonts_if_needed();
  bool hovers(WidgetId id, Sense sense, bool contains_pointer) const;
  Canvas* open_canvas(const LayerId& layer, ImGuiWindow* window, bool sizing);

  ImGuiContext* imgui_ = nullptr;
  ContextOptions options_;
  std::unique_ptr<ImGuiInputQueue> imgui_queue_;
  KitMemory memory_;
  FrameInput input_;
  FocusManager focus_;
  PassController passes_;
  LayerRegistry layers_;
  AccessRecorder access_;
  StyleSet styles_;
  std::unique_ptr<FontSet> fonts_;
  RepaintSignal repaint_signal_;
  BackendHooks hooks_;
  Recorder* recorder_ = nullptr;
  Recorder pass_recorder_;
  FrameOutput output_;
  std::uint64_t frame_nr_ = 0;
  bool took_input_ = false;  // this frame's input held events

  std::vector<WidgetRecord> widgets_;       // this pass
  std::vector<WidgetRecord> prev_widgets_;  // the pass before
  std::unordered_map<WidgetId, std::size_t> prev_index_;
  Hits hits_;
  WidgetId potential_click_;
  WidgetId potential_drag_;
  WidgetId dragged_;
  std::uint64_t drag_started_frame_ = 0;

  struct LayerCanvas {
    LayerId layer;
    std::unique_ptr<Canvas> canvas;
    bool sizing = false;
  };
  std::vector<LayerCanvas> canvases_;
};

// An area's window while its content is drawn.
struct AreaScope {
  LayerId layer;
  Rect max_rect;
  bool sizing_pass = false;
};

template <class Build>
const Response& Response::widget_info(Build&& build) const {
  if (ctx != nullptr) ctx->access().widget_info(id, rect, std::forward<Build>(build));
  return *this;
}

}  // namespace wenlo_kit
