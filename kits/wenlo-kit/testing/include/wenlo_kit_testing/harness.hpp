#pragma once
// The headless harness: a kit context without a window (font atlas in memory, fixed screen
// size), fed scripted input and time. Each frame leaves its paint and accessibility records,
// the focused widget, repaint requests and discarded passes for the test to check.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wenlo_kit/paint/recorder.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit_testing {

using wenlo_kit::Vec2;

struct HarnessOptions {
  Vec2 size{1280.0f, 800.0f};
  int max_passes = 1;      // the app runs one pass; menu tests may allow two
  double frame_dt = 1.0 / 60.0;
  bool listen_access = true;
  // The window's pacing: a frame takes only the events Dear ImGui takes (a click's press and
  // release land in frames of their own).
  bool paced_input = false;
};

// What one frame left behind.
struct FrameRecord {
  std::uint64_t frame = 0;
  std::vector<wenlo_kit::PaintRecord> paints;
  std::vector<wenlo_kit::AccessRecord> access;
  std::vector<wenlo_kit::AccessNode> access_nodes;
  std::optional<wenlo_kit::WidgetId> focused;
  wenlo_kit::FrameOutput output;

  bool repaint() const { return output.repaint; }
  int passes() const { return output.passes; }
  const std::vector<std::string>& discards() const { return output.discard_reasons; }
  std::vector<const wenlo_kit::AccessRecord*> access_with_role(wenlo_kit::WidgetRole role) const;
  const wenlo_kit::AccessRecord* access_labelled(std::string_view label) const;
  const wenlo_kit::AccessRecord* access_of(wenlo_kit::WidgetId id) const;
  template <class S>
  std::vector<const S*> shapes() const {
    return wenlo_kit::shapes_of<S>(paints);
  }
};

class Harness {
public:
  using UiFn = std::function<void(wenlo_kit::Ui&)>;

  explicit Harness(HarnessOptions options = {});

  wenlo_kit::Context& ctx() { return ctx_; }
  double time() const { return time_; }

  // Input for the next frame (kept in order).
  Harness& move_to(Vec2 pos);
  Harness& press(Vec2 pos, wenlo_kit::PointerButton b = wenlo_kit::PointerButton::Primary);
  Harness& release(Vec2 pos, wenlo_kit::PointerButton b = wenlo_kit::PointerButton::Primary);
  // Press and release at pos in the same frame.
  Harness& click(Vec2 pos, wenlo_kit::PointerButton b = wenlo_kit::PointerButton::Primary);
  Harness& key(wenlo_kit::Key k, bool pressed, wenlo_kit::Modifiers m = {});
  // Press and release of a key in the same frame, with the modifiers held.
  Harness& tap(wenlo_kit::Key k, wenlo_kit::Modifiers m = {});
  Harness& text(std::string text);
  Harness& wheel(Vec2 lines, wenlo_kit::Modifiers m = {});
  Harness& pointer_gone();
  Harness& event(wenlo_kit::Event e);
  // Modifiers held now, from the next frame on, until changed (events carry their own).
  Harness& hold_modifiers(wenlo_kit::Modifiers m);
  Harness& viewport(wenlo_kit::ViewportInfo info);
  Harness& drop_files(std::vector<std::string> paths);
  // Files dragged over the window from the next frame on, until changed (none: nothing hovers).
  Harness& hover_files(std::vector<std::string> paths);
  // Moves the clock on before the next frame (each frame also adds frame_dt).
  Harness& advance(double seconds);

  // Runs one frame of ui with the queued input.
  const FrameRecord& frame(const UiFn& ui);
  // Runs n frames of ui; the queued input goes to the first.
  const FrameRecord& frames(int n, const UiFn& ui);
  const FrameRecord& last() const { return last_; }

private:
  HarnessOptions options_;
  wenlo_kit::Context ctx_;
  wenlo_kit::Recorder recorder_;
  wenlo_kit::RawInput pending_;
  wenlo_kit::Modifiers held_;
  std::vector<std::string> hovered_;
  double time_ = 0.0;
  FrameRecord last_;
};

}  // namespace wenlo_kit_testing
