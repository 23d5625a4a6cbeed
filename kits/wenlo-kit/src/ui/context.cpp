/*
 * Runs the kit's ui on an ImGui context of its own. run_frame feeds raw input through a queue, hit
 * tests the pointer against the widgets that the last frame's final pass recorded, then calls the
 * ui in one or more passes until no further pass is wanted. Widgets go through interact, which
 * combines those hits, the remembered press target and the focus into a Response and records the
 * widget for later hit tests. A layer is backed by an ImGui window, whose draw list is wrapped in
 * a canvas that lives for one pass.
 */
#include "wenlo_kit/ui/context.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "imgui.h"
#include "imgui_feed.hpp"
#include "imgui_internal.h"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

namespace {

constexpr ImGuiWindowFlags kLayerFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse;

ImVec2 im(Vec2 v) { return {v.x, v.y}; }
Vec2 vec(ImVec2 v) { return {v.x, v.y}; }

// ImGui shows nothing of a title after "##" but still derives the window's identity from it, so a
// layer finds its own window again in later passes and frames. At most 14 characters of prefix, 16
// hex digits and the terminator are written, 31 bytes in all, so the buffer cannot truncate an id.
std::string window_name(const LayerId& layer) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "##wenlo-layer-%" PRIx64, layer.id.value());
  return buf;
}

// Layers draw edge to edge: no padding, border or rounding of ImGui's own.
void push_layer_style() {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
}
// The count must equal the pushes in push_layer_style. Callers pop right after Begin, which has
// read the values by then, so the content is not affected by them.
void pop_layer_style() { ImGui::PopStyleVar(4); }

constexpr std::string_view kMeasureAreaReason = "measure a new area before showing it";

// Share of the window's size that lies before the given position: with Center, a window 40 wide
// placed at x = 100 begins at 80.
float pivot_fraction(Align a) { return a == Align::Min ? 0.0f : (a == Align::Center ? 0.5f : 1.0f); }

}  // namespace

void RepaintSignal::raise() {
  // The flag is set before the waker runs, so a frame that starts because of the wake finds it.
  raised_.store(true);
  if (waker_) waker_();
}

Context::Context(ContextOptions options)
    : options_(options), imgui_queue_(std::make_unique<ImGuiInputQueue>(options.paced_input)) {
  IMGUI_CHECKVERSION();
  // Building a context must not switch the one its caller is using, so the current one is
  // remembered and put back at the end. If there was none, the new context stays current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini: nothing of the ui is kept between runs
  io.LogFilename = nullptr;
  io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
  io.ConfigFlags |= ImGuiConfigFlags_NavNoCaptureKeyboard;
  // ImGui and FrameInput use the same click distance and double-click time, so both agree on what
  // is a click and what is a drag.
  io.MouseDragThreshold = kMaxClickDistance;
  io.MouseDoubleClickMaxDist = kMaxClickDistance;
  io.MouseDoubleClickTime = static_cast<float>(kDoubleClickTime);
  io.DisplaySize = ImVec2(1280, 800);
  io.DeltaTime = 1.0f / 60.0f;
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowBorderSize = 0.0f;
  style.WindowMinSize = ImVec2(1, 1);
  io.Fonts->AddFontDefault();
  fonts_ = std::make_unique<FontSet>(io.Fonts);
  // Without a renderer the font atlas is built here, because NewFrame needs a built atlas.
  if (options_.headless) {
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->Build();
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  }
  passes_.set_max_passes(options_.max_passes);
  if (previous != nullptr) ImGui::SetCurrentContext(previous);
}

Context::~Context() {
  // Entries may still point into the rest of the context (a record other threads wake the
  // window through), so they go while it stands.
  memory_.clear();
  // The font atlas belongs to the ImGui context, so whatever the font set holds in it is released
  // before the context is destroyed.
  fonts_->release_fonts();
  if (ImGui::GetCurrentContext() == imgui_) ImGui::SetCurrentContext(nullptr);
  ImGui::DestroyContext(imgui_);
}

void Context::request_repaint_after(double seconds) {
  // Written as a negation so that NaN, like zero and negative delays, asks for a repaint at once.
  if (!(seconds > 0.0)) {
    output_.repaint = true;
    return;
  }
  // The earliest request wins: 2.0 followed by 0.5 leaves 0.5. begin_frame resets output_, so a
  // request counts for the frame in which it is made.
  output_.repaint_after = std::min(output_.repaint_after, seconds);
}

void Context::rebuild_fonts_if_needed() {
  // Taking the flag clears it, so one change leads to one rebuild. This has to run outside an
  // ImGui frame, since the atlas is locked between NewFrame and the frame's end.
  if (!fonts_->take_dirty()) return;
  fonts_->rebuild();
  ImGuiIO& io = ImGui::GetIO();
  // A texture is built again only without pixels: new glyphs for the sizes already baked add no
  // font that would clear them.
  io.Fonts->ClearTexData();
  if (hooks_.fonts_changed) {
    hooks_.fonts_changed();
  } else {
    io.Fonts->Build();
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  }
}

// The ui function may run several times per call, so its side effects must tolerate repetition.
// The kit's ImGui context is still current when this returns.
FrameOutput Context::run_frame(RawInput raw, const UiFn& ui) {
  ImGui::SetCurrentContext(imgui_);
  begin_frame(std::move(raw));
  while (true) {
    begin_pass();
    {
      ImGui::SetNextWindowPos(im(screen_rect().min));
      ImGui::SetNextWindowSize(im(screen_rect().size()));
      push_layer_style();
      ImGui::Begin("##wenlo-background", nullptr, kLayerFlags | ImGuiWindowFlags_NoScrollbar);
      pop_layer_style();
      ImGuiWindow* window = ImGui::GetCurrentWindow();
      const LayerId layer = LayerId::background();
      layers_.show(layer, screen_rect(), true, window);
      open_canvas(layer, window, false);
      Ui root(*this, layer, WidgetId::from_string("root"), screen_rect(), styles_.style());
      if (ui) ui(root);
      ImGui::End();
    }

    // The kit's own pass is closed first, so that its canvases are gone and its widget records are
    // in place before another pass begins.
    end_pass();
    if (!passes_.end_pass()) break;
    // Thrown away: only the last pass is shown. The next pass sees no new events.
    ImGui::EndFrame();
    // What the discarded pass recorded must go too, or the recorder would receive it along with
    // the final pass.
    pass_recorder_.clear();
    RawInput again;
    again.screen_rect = input_.screen_rect();
    again.pixels_per_point = input_.pixels_per_point();
    // The same time gives the new input a time step of 0, so a scroll remainder of one point or
    // more is not advanced a second time.
    again.time = input_.time();
    again.modifiers = input_.modifiers();
    again.viewport = input_.viewport();
    // One close request is reported to one pass and not repeated in the next.
    again.viewport.close_requested = false;
    input_ = FrameInput::next(input_, std::move(again));
  }
  // A request still standing here was stopped by the pass limit, so another frame has to finish
  // the work.
  if (passes_.discard_requested()) request_repaint();
  // Characters or sizes new to the atlas are baked before the next frame, which draws them.
  if (fonts_->dirty()) request_repaint();
  if (options_.paced_input) {
    // Input still queued is drawn at once, and what this frame's input changed shows in the
    // next frame (the widgets drawn before a click took it are drawn again).
    if (imgui_queue_->waiting() || took_input_) request_repaint();
  }
  end_frame();
  // Read last, so that a raise from another thread while the ui was running still counts for this
  // output.
  if (repaint_signal_.take()) output_.repaint = true;
  return output_;
}

void Context::begin_frame(RawInput raw) {
  ++frame_nr_;
  output_ = FrameOutput{};
  // Must precede begin_imgui_frame, whose NewFrame locks the atlas.
  rebuild_fonts_if_needed();
  passes_.begin_frame();
  imgui_queue_->feed(*imgui_, raw);
  // ImGui's first pass begins before the kit reads its input: what ImGui takes of the queue
  // decides which events the kit sees this frame.
  begin_imgui_frame(raw.screen_rect.size(), std::clamp(raw.time - input_.time(), 0.0, 0.1), true);
  // With the queue deciding, the kit handles the same events that ImGui took for this frame and
  // not those still waiting.
  raw.events = imgui_queue_->take_frame_events(*imgui_);
  if (options_.paced_input) {
    // A key pressed with modifiers says what was held at that moment.
    for (const Event& e : raw.events) {
      if (e.kind == Event::Kind::Key && e.pressed && e.modifiers.any()) raw.modifiers = e.modifiers;
    }
  }
  // Has to be noted before raw is moved into the new input.
  took_input_ = !raw.events.empty() || !raw.dropped_files.empty();
  input_ = FrameInput::next(input_, std::move(raw));
  focus_.begin_frame(input_);
  layers_.begin_frame();
  // Runs once per frame, before the ui, so the rectangles tested are the ones last shown to the
  // user.
  hit_test();
  for (const PointerEvent& e : input_.pointer_events()) {
    if (e.kind != PointerEvent::Kind::Pressed) continue;
    // The widgets under the press are remembered until all buttons are up. Clicks and drags are
    // credited to them even if the pointer has moved off since.
    potential_click_ = hits_.click;
    potential_drag_ = hits_.drag;
    // A press anywhere but on the focused widget takes focus away from it.
    if (auto f = focus_.focused(); f && *f != hits_.click && *f != hits_.drag) focus_.clear();
  }
}

void Context::begin_imgui_frame(Vec2 size, double dt, bool first_pass) {
  ImGuiIO& io = ImGui::GetIO();
  if (first_pass && hooks_.new_frame) hooks_.new_frame();
  io.DisplaySize = im(size);
  // ImGui requires a positive time step after its first frame. Repeated passes use a tiny one, so
  // that ImGui's timers hardly move within one shown frame.
  io.DeltaTime = first_pass ? std::max(static_cast<float>(dt), 1e-4f) : 1e-5f;
  ImGui::NewFrame();
}

void Context::hit_test() {
  hits_ = Hits{};
  const auto pos = input_.interact_pos();
  if (!pos) return;
  hits_.layer = layers_.layer_at(*pos);
  if (!hits_.layer) return;
  // Records are in drawing order, so a later match replaces an earlier one and the widget drawn on
  // top wins. Click and drag are settled separately: a button inside a draggable area can take the
  // click while the area takes the drag.
  for (const auto& w : prev_widgets_) {
    if (!(w.layer == *hits_.layer) || !w.interact_rect.contains(*pos)) continue;
    hits_.contains.push_back(w.id);
    // A disabled widget still counts as containing the pointer but takes no click or drag.
    if (!w.enabled) continue;
    if (w.sense.senses_click()) hits_.click = w.id;
    if (w.sense.senses_drag()) hits_.drag = w.id;
  }
}

void Context::begin_pass() {
  passes_.begin_pass();
  focus_.begin_pass();
  access_.begin_pass();
  widgets_.clear();
  // The first pass's ImGui frame began with the frame's input.
  if (passes_.pass_index() > 0) begin_imgui_frame(screen_rect().size(), 0.0, false);
}

void Context::end_pass() {
  // Canvases wrap draw lists that ImGui starts afresh in the next NewFrame, so none may outlive
  // the pass.
  for (auto& c : canvases_) c.canvas->close_slots();
  canvases_.clear();
  // This also happens after a discarded pass, so the next pass can already look up widgets that
  // appeared for the first time.
  prev_widgets_ = std::move(widgets_);
  widgets_.clear();
  prev_index_.clear();
  // If an id was recorded twice, the later record is the one found.
  for (std::size_t i = 0; i < prev_widgets_.size(); ++i) prev_index_[prev_widgets_[i].id] = i;
}

void Context::end_frame() {
  // The pass index starts at 0, so a frame without a discard reports 1.
  output_.passes = passes_.pass_index() + 1;
  output_.discard_reasons = passes_.reasons_this_frame();
  focus_.end_frame();
  layers_.end_frame();
  // The press targets are cleared after the ui has run. In the frame of the release, interact
  // still needs them to report a click or the end of a drag.
  if (!input_.any_button_down()) {
    potential_click_ = WidgetId::none();
    potential_drag_ = WidgetId::none();
    dragged_ = WidgetId::none();
  }
  // Earlier passes were cleared as they were discarded, so the recorder receives the final pass.
  if (recorder_ != nullptr) recorder_->append(pass_recorder_.take());
  pass_recorder_.clear();
  ImGui::Render();
}

bool Context::hovers(WidgetId id, Sense sense, bool contains_pointer) const {
  if (!contains_pointer) return false;
  const bool pressing = input_.any_button_down() || input_.released_this_frame(PointerButton::Primary);
  const bool mine = potential_click_ == id || potential_drag_ == id;
  // While one widget is pressed or dragged, others under the pointer do not light up. The frame of
  // the release still counts as pressing, and a press that hit no widget blocks nobody.
  const bool other_busy = (dragged_ && dragged_ != id) || (pressing && (potential_click_ || potential_drag_) && !mine);
  return !other_busy && (!sense.interactive() || hits_.click == id || hits_.drag == id);
}

// Answers before the widget is drawn in this pass, using its record from the pass before. An id
// without a record gives false.
bool Context::hovered_now(WidgetId id) const {
  const WidgetRecord* w = previous_response(id);
  if (w == nullptr || !w->enabled || !input_.interact_pos() || !layers_.allows_interaction(w->layer)) return false;
  const bool contains = std::find(hits_.contains.begin(), hits_.contains.end(), id) != hits_.contains.end();
  return hovers(id, w->sense, contains);
}

// The pointer refers into prev_widgets_ and is valid until the next end_pass replaces that vector.
const WidgetRecord* Context::previous_response(WidgetId id) const {
  auto it = prev_index_.find(id);
  return it == prev_index_.end() ? nullptr : &prev_widgets_[it->second];
}

Response Context::interact(const LayerId& layer, WidgetId id, const Rect& rect, const Rect& clip, Sense sense,
                           bool enabled) {
  Response r;
  r.ctx = this;
  r.layer = layer;
  r.id = id;
  r.rect = rect;
  r.interact_rect = rect.intersect(clip);
  r.sense = sense;
  r.enabled = enabled;

  const auto pos = input_.interact_pos();
  const bool known = prev_index_.count(id) != 0;
  if (pos && layers_.allows_interaction(layer)) {
    // A known widget uses the frame's hit test. A new one has no record to be hit, so its own
    // clipped rectangle is tested, provided its layer is the topmost one under the pointer.
    if (known) {
      r.contains_pointer = std::find(hits_.contains.begin(), hits_.contains.end(), id) != hits_.contains.end();
    } else {
      r.contains_pointer = r.interact_rect.contains(*pos) && hits_.layer && *hits_.layer == layer;
    }
  }
  const bool pressing = input_.any_button_down() || input_.released_this_frame(PointerButton::Primary);
  const bool mine = potential_click_ == id || potential_drag_ == id;
  r.hovered_flag = enabled && hovers(id, sense, r.contains_pointer);
  // The press must have begun on this widget, and a positive click_count means the pointer stayed
  // close to where it was pressed.
  if (enabled && potential_click_ == id && sense.senses_click()) {
    for (const PointerEvent& e : input_.pointer_events()) {
      if (e.kind == PointerEvent::Kind::Released && e.click_count > 0) {
        r.clicked_by[static_cast<int>(e.button)] = true;
        if (e.click_count == 2) r.double_clicked_flag = true;
      }
    }
  }
  r.pointer_down_on = enabled && mine && pressing;
  if (enabled && sense.is_focusable()) {
    // Registered in drawing order, which becomes the order in which Tab visits the widgets.
    focus_.register_focusable(id, r.interact_rect);
    if (mine && input_.any_pressed()) focus_.give_by_pointer(id);
  }
  r.has_focus_flag = focus_.is_focused(id);
  // Compared with the previous frame and not the previous pass, so a repeated pass reports the
  // change again.
  const auto last = focus_.focused_last_frame();
  r.gained_focus_flag = r.has_focus_flag && !(last && *last == id);
  r.lost_focus_flag = !r.has_focus_flag && last && *last == id;
  if (enabled && r.has_focus_flag && sense.senses_click() &&
      (input_.key_pressed(Key::Space, KeyPattern::Plain) || input_.key_pressed(Key::Enter, KeyPattern::Plain))) {
    // Space or Enter on a focused clickable widget acts as a primary click.
    r.fake_primary_click = true;
  }
  if (enabled && potential_drag_ == id && sense.senses_drag()) {
    // A widget that senses only drags starts at the press. One that also senses clicks waits until
    // the pointer has moved beyond the click distance, so a click does not begin as a drag.
    if (!dragged_ && input_.button_down(PointerButton::Primary) &&
        (!sense.senses_click() || input_.is_decidedly_dragging())) {
      dragged_ = id;
      drag_started_frame_ = frame_nr_;
    }
    if (dragged_ == id) {
      r.dragged_flag = input_.button_down(PointerButton::Primary);
      // Comparing frame numbers keeps the start visible in every pass of the same frame.
      r.drag_started_flag = drag_started_frame_ == frame_nr_;
      // dragged_ lasts until end_frame, so the release frame still gets here and can report the
      // stop.
      r.drag_stopped_flag = input_.released_this_frame(PointerButton::Primary);
      r.drag_delta_value = input_.pointer_delta();
    }
  }
  widgets_.push_back(WidgetRecord{id, layer, rect, r.interact_rect, sense, enabled, r.contains_pointer,
                                  r.hovered_flag, r.clicked(), r.has_focus_flag});
  return r;
}

Canvas* Context::open_canvas(const LayerId& layer, ImGuiWindow* window, bool sizing) {
  for (auto& c : canvases_) {
    if (c.layer == layer) return c.canvas.get();
  }
  // Held by pointer so that canvases handed out earlier keep their address when the vector grows.
  // For a layer already open in this pass, the window and sizing arguments are ignored.
  canvases_.push_back(LayerCanvas{layer, std::make_unique<Canvas>(window != nullptr ? window->DrawList : nullptr), sizing});
  return canvases_.back().canvas.get();
}

Canvas* Context::canvas_of(const LayerId& layer) {
  for (auto& c : canvases_) {
    if (c.layer == layer) return c.canvas.get();
  }
  return nullptr;
}

bool Context::is_sizing_layer(const LayerId& layer) const {
  for (const auto& c : canvases_) {
    if (c.layer == layer) return c.sizing;
  }
  return false;
}

Painter Context::layer_painter(const LayerId& layer) {
  Canvas* canvas = canvas_of(layer);
  bool sizing = is_sizing_layer(layer);
  if (canvas == nullptr) {
    // The first painter of a layer not open in this pass creates its window. Ending it at once is
    // fine, since the window and its draw list persist and can be painted into later; NoInputs
    // lets the pointer through to what lies below.
    ImGui::SetNextWindowPos(im(screen_rect().min));
    ImGui::SetNextWindowSize(im(screen_rect().size()));
    push_layer_style();
    ImGui::Begin(window_name(layer).c_str(), nullptr, kLayerFlags | ImGuiWindowFlags_NoInputs);
    pop_layer_style();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::End();
    layers_.show(layer, screen_rect(), false, window);
    canvas = open_canvas(layer, window, false);
    sizing = false;
  }
  Painter p(canvas, pass_recorder(), fonts_.get(), layer.id, screen_rect());
  if (sizing) p.set_invisible();
  return p;
}

// Opens the layer's window and leaves it current, so end_area must follow in the same pass.
// Without a position, ImGui keeps the window where it was.
AreaScope Context::begin_area(const LayerId& layer, std::optional<Vec2> pos, Align2 pivot, bool interactable) {
  if (pos) {
    ImGui::SetNextWindowPos(im(*pos), ImGuiCond_Always, ImVec2(pivot_fraction(pivot.x), pivot_fraction(pivot.y)));
  }
  push_layer_style();
  ImGuiWindowFlags flags = kLayerFlags | ImGuiWindowFlags_AlwaysAutoResize;
  if (!interactable) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::Begin(window_name(layer).c_str(), nullptr, flags);
  pop_layer_style();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // ImGui hides an auto-sized window in its first frame while it measures the content.
  const bool sizing = window->HiddenFramesCannotSkipItems > 0;
  // A frame that showed it unmeasured would not show it at all: unless its owner asks for a
  // discard of its own, it is measured in a pass that is thrown away, or, past the pass limit,
  // the next frame shows it.
  if (sizing) passes_.request_discard_unless_asked(std::string(kMeasureAreaReason));
  const Vec2 origin = vec(window->Pos);
  // The size is the one ImGui knows so far; end_area replaces the rectangle once the content is
  // measured.
  layers_.show(layer, Rect::from_min_size(origin, vec(window->Size)), interactable, window);
  open_canvas(layer, window, sizing);
  AreaScope scope;
  scope.layer = layer;
  // Content may use the extent of the whole screen and not just the window's old size, which would
  // keep the area from growing.
  scope.max_rect = Rect::from_min_size(origin, screen_rect().size());
  scope.sizing_pass = sizing;
  return scope;
}

void Context::end_area(AreaScope& scope, const Rect& content) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const Vec2 origin = vec(window->Pos);
  // Measured from the window's corner: content reaching (310, 140) in a window at (100, 100) gives
  // 210 by 40. The minimum of 1 keeps an empty area from having no size.
  const Vec2 extent = (content.max - origin).max(Vec2{1.0f, 1.0f});
  ImGui::SetCursorScreenPos(im(origin));
  // The kit paints past ImGui's layout, so an invisible item of the content's size tells the
  // auto-sized window how large to become.
  ImGui::Dummy(im(extent));
  layers_.set_rect(scope.layer, Rect::from_min_size(origin, extent));
  ImGui::End();
}

}  // namespace wenlo_kit
