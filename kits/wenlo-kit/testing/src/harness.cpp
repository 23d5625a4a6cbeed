/*
 * Queues scripted events in a pending input, runs one context frame with it and copies what the
 * frame produced into a single record. The calls that add input return the harness, so they chain
 * and keep their order. Held modifiers, hovered files and the clock outlive a frame, while queued
 * events, dropped files and viewport info go to the next frame only. Each frame overwrites the
 * record, so references and pointers into it are good until the next one runs.
 */
#include "wenlo_kit_testing/harness.hpp"

#include <utility>

namespace wenlo_kit_testing {

using namespace wenlo_kit;

std::vector<const AccessRecord*> FrameRecord::access_with_role(WidgetRole role) const {
  std::vector<const AccessRecord*> out;
  for (const auto& r : access) {
    if (r.info.role == role) out.push_back(&r);
  }
  return out;
}

const AccessRecord* FrameRecord::access_labelled(std::string_view label) const {
  for (const auto& r : access) {
    // A record without a label does not match even an empty string. Of several equal labels the
    // first recorded wins.
    if (r.info.label && *r.info.label == label) return &r;
  }
  return nullptr;
}

const AccessRecord* FrameRecord::access_of(WidgetId id) const {
  for (const auto& r : access) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

namespace {
ContextOptions context_options(const HarnessOptions& o) {
  ContextOptions c;
  c.max_passes = o.max_passes;
  c.headless = true;
  c.paced_input = o.paced_input;
  return c;
}
}  // namespace

Harness::Harness(HarnessOptions options) : options_(options), ctx_(context_options(options)) {
  ctx_.set_recorder(&recorder_);
  ctx_.access().listen(options_.listen_access);
  pending_.screen_rect = Rect::from_min_size({}, options_.size);
}

Harness& Harness::event(Event e) {
  pending_.events.push_back(std::move(e));
  return *this;
}

Harness& Harness::move_to(Vec2 pos) { return event(Event::pointer_moved(pos)); }

Harness& Harness::press(Vec2 pos, PointerButton b) {
  // The held modifiers are copied when the event is queued, so hold_modifiers has to come before
  // the press that should carry them.
  return event(Event::pointer_button(pos, b, true, held_));
}

Harness& Harness::release(Vec2 pos, PointerButton b) {
  return event(Event::pointer_button(pos, b, false, held_));
}

// The move is queued first so that the pointer is already at pos when the press arrives.
Harness& Harness::click(Vec2 pos, PointerButton b) { return move_to(pos).press(pos, b).release(pos, b); }

Harness& Harness::key(Key k, bool pressed, Modifiers m) { return event(Event::key_event(k, pressed, m)); }

Harness& Harness::tap(Key k, Modifiers m) { return key(k, true, m).key(k, false, m); }

Harness& Harness::text(std::string t) { return event(Event::text_event(std::move(t))); }

Harness& Harness::wheel(Vec2 lines, Modifiers m) { return event(Event::wheel(lines, m)); }

Harness& Harness::pointer_gone() { return event(Event::pointer_gone()); }

Harness& Harness::hold_modifiers(Modifiers m) {
  held_ = m;
  return *this;
}

Harness& Harness::viewport(ViewportInfo info) {
  pending_.viewport = info;
  return *this;
}

Harness& Harness::drop_files(std::vector<std::string> paths) {
  pending_.dropped_files = std::move(paths);
  return *this;
}

Harness& Harness::hover_files(std::vector<std::string> paths) {
  hovered_ = std::move(paths);
  return *this;
}

Harness& Harness::advance(double seconds) {
  // Zero, negative and NaN steps are ignored, so this call cannot turn the clock back.
  if (seconds > 0.0) time_ += seconds;
  return *this;
}

const FrameRecord& Harness::frame(const UiFn& ui) {
  // The step is added before the input is stamped: with the default 1/60 s, advance(0.1) and then
  // a frame move the time by about 0.117 s.
  time_ += options_.frame_dt;
  RawInput raw = std::move(pending_);
  raw.time = time_;
  raw.screen_rect = Rect::from_min_size({}, options_.size);
  raw.modifiers = held_;
  raw.hovered_files = hovered_;
  // A moved-from input has no dependable content, so a fresh one takes its place and only the
  // screen rect is carried over.
  pending_ = RawInput{};
  pending_.screen_rect = raw.screen_rect;
  last_ = FrameRecord{};
  recorder_.clear();
  last_.output = ctx_.run_frame(std::move(raw), ui);
  last_.frame = ctx_.frame_nr();
  last_.paints = recorder_.take();
  last_.access = ctx_.access().records();
  last_.access_nodes = ctx_.access().nodes();
  last_.focused = ctx_.focus().focused();
  return last_;
}

const FrameRecord& Harness::frames(int n, const UiFn& ui) {
  // With n of zero or less no frame runs, and the earlier record is returned.
  for (int i = 0; i < n; ++i) frame(ui);
  return last_;
}

}  // namespace wenlo_kit_testing
