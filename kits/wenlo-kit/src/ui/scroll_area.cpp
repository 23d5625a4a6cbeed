/*
 * Scrolls content by laying it out in a rectangle shifted by the stored offset. prepare() sizes
 * the viewport, applies the wheel and describes the content's Ui; the caller fills that Ui;
 * finish() measures it, draws the bars and stores the state. The content size used in prepare() is
 * therefore the one measured a frame earlier, and a changed viewport size asks for another
 * repaint.
 */
#include "wenlo_kit/ui/scroll_area.hpp"

#include <algorithm>
#include <cmath>

namespace wenlo_kit {

namespace {
// Axis 0 is x and 1 is y, which lets one loop body serve both directions.
float axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float& axis(Vec2& v, int a) { return a == 0 ? v.x : v.y; }
}  // namespace

ScrollArea::Prepared ScrollArea::prepare(Ui& ui) {
  Prepared p;
  p.id = ui.make_id(salt_);
  p.state = ui.ctx().memory().get_or<ScrollState>(p.id.child("scroll"), ScrollState{});
  const Rect avail = ui.available_rect_before_wrap();
  Vec2 size = avail.size().min(max_size_);
  Vec2 viewport_size = size;
  for (int a = 0; a < 2; ++a) {
    // A shrinking area is as large as its content was last frame (or the most, unseen).
    if (auto_shrink_ && p.state.known) axis(viewport_size, a) = std::min(axis(size, a), axis(p.state.content_size, a));
    // An axis that does not scroll takes back the full size, whatever the shrinking above gave it.
    if (!scroll_[a]) axis(viewport_size, a) = axis(size, a);
  }
  p.outer = Rect::from_min_size(avail.min, size);
  p.viewport = Rect::from_min_size(avail.min, viewport_size);
  // Offsets set by the caller go in before the wheel and the final clamp, so a value past the end
  // is pulled back to it.
  if (set_offset_x_) p.state.offset.x = *set_offset_x_;
  if (set_offset_y_) p.state.offset.y = *set_offset_y_;

  // The wheel moves the area under the pointer.
  FrameInput& in = ui.ctx().input();
  const Response hover = ui.interact(p.viewport, p.id, Sense::hover());
  if (hover.contains_pointer) {
    const Vec2 delta = in.smooth_scroll_delta();
    Vec2 used;
    for (int a = 0; a < 2; ++a) {
      if (!scroll_[a] || axis(delta, a) == 0.0f) continue;
      const float max_offset = std::max(axis(p.state.content_size, a) - axis(viewport_size, a), 0.0f);
      const float before = axis(p.state.offset, a);
      // With content 500 and viewport 200 the limit is 300. At offset 290 a delta of -30 asks for
      // 320 and gets 300, so -10 is reported as used, not the full -30.
      const float after = std::clamp(before - axis(delta, a), 0.0f, max_offset);
      axis(p.state.offset, a) = after;
      axis(used, a) = before - after;
    }
    in.consume_smooth_scroll(used);
  }
  for (int a = 0; a < 2; ++a) {
    const float max_offset = std::max(axis(p.state.content_size, a) - axis(viewport_size, a), 0.0f);
    // Clamped again even without wheel movement, since the content may have shrunk or the viewport
    // grown since the offset was stored.
    axis(p.state.offset, a) = scroll_[a] ? std::clamp(axis(p.state.offset, a), 0.0f, max_offset) : 0.0f;
  }
  Rect content = Rect::from_min_size(p.viewport.min - p.state.offset, p.viewport.size());
  for (int a = 0; a < 2; ++a) {
    // An endless far edge lets the content take the length it needs; finish() then reads the true
    // size from its min_rect.
    if (scroll_[a]) axis(content.max, a) = std::numeric_limits<float>::infinity();
  }
  p.builder.max_rect = content;
  p.builder.id_salt = salt_ + "-content";
  return p;
}

ScrollAreaOutput<void> ScrollArea::finish(Ui& ui, Ui& content, Prepared& p) {
  Context& ctx = ui.ctx();
  const Vec2 content_size = content.min_rect().size().max(Vec2{});
  const bool first = !p.state.known;
  p.state.content_size = content_size;
  p.state.known = true;
  Vec2 final_size = p.outer.size();
  for (int a = 0; a < 2; ++a) {
    if (auto_shrink_ && scroll_[a]) axis(final_size, a) = std::min(axis(p.outer.size(), a), axis(content_size, a));
  }
  const Rect viewport = Rect::from_min_size(p.viewport.min, final_size);
  // This frame was laid out with a guessed viewport. Once the measured size agrees with it, the
  // requests stop.
  if (first || viewport.size() != p.viewport.size()) ctx.request_repaint();

  // The floating bars: thin at rest, full width under the pointer.
  const ScrollStyle& ss = ui.style().spacing.scroll;
  Painter painter = ui.painter().with_clip_rect(viewport);
  for (int a = 0; a < 2; ++a) {
    const float view = axis(final_size, a), full = axis(content_size, a);
    // Half a pixel of slack keeps rounding from raising a bar, and it also keeps max_offset above
    // zero for the division below.
    if (!scroll_[a] || full <= view + 0.5f || view <= 0.0f) continue;
    const float cross_end = a == 1 ? viewport.max.x : viewport.max.y;
    const Rect track = a == 1 ? Rect{{cross_end - ss.bar_width - ss.bar_outer_margin, viewport.min.y},
                                     {cross_end - ss.bar_outer_margin, viewport.max.y}}
                              : Rect{{viewport.min.x, cross_end - ss.bar_width - ss.bar_outer_margin},
                                     {viewport.max.x, cross_end - ss.bar_outer_margin}};
    // The handle has the share of the track that the view has of the content: view 200 of 800
    // gives 50, if the minimum length is no larger. That leaves travel 150 for a max_offset of
    // 600, so offset 300 starts the handle at 75.
    const float handle_len = std::max(view * view / full, ss.handle_min_length);
    // At least 1, because a handle as long as the track would make the drag ratio divide by zero.
    const float travel = std::max(view - handle_len, 1.0f);
    const float max_offset = full - view;
    const float start = axis(viewport.min, a) + travel * (axis(p.state.offset, a) / max_offset);
    Rect handle = track;
    axis(handle.min, a) = start;
    axis(handle.max, a) = start + handle_len;
    // The whole track senses drags, not just the handle.
    const Response bar = ui.interact(track, p.id.child(a == 1 ? "vscroll" : "hscroll"), Sense::drag());
    if (bar.dragged()) {
      // Pointer pixels are scaled to content pixels: with travel 150 and max_offset 600, one pixel
      // of drag scrolls by 4.
      axis(p.state.offset, a) =
          std::clamp(axis(p.state.offset, a) + axis(bar.drag_delta(), a) * (max_offset / travel), 0.0f, max_offset);
    }
    const bool wide = bar.hovered() || bar.dragged();
    Rect shown = handle;
    if (!wide) {
      if (a == 1) shown.min.x = shown.max.x - ss.floating_width;
      else shown.min.y = shown.max.y - ss.floating_width;
    }
    const auto& w = ui.style().visuals.widgets;
    const Color32 c = (bar.dragged() ? w.active : wide ? w.hovered : w.inactive).bg_fill;
    painter.rect_filled(shown, CornerRadius::from_float(std::min(shown.width(), shown.height()) * 0.5f), c);
  }
  // Stored after the bars so that a drag from this frame is kept.
  ctx.memory().put<ScrollState>(p.id.child("scroll"), p.state);
  const Response r = ui.allocate_rect(viewport, Sense::hover());
  return ScrollAreaOutput<void>{p.id, p.state, viewport, r};
}

}  // namespace wenlo_kit
