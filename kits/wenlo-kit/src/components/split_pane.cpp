/*
 * Divides an area into a primary pane, a drag handle and a secondary pane. begin takes all the
 * available space, brings the caller's size into its limits and returns the three rectangles.
 * handle must then get that same Layout: it reads the drag, updates the size within the limits and
 * paints the grip. The rectangles are not recomputed there, so a drag shows at the next begin.
 */
#include "wenlo_kit/components/split_pane.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {
namespace {

constexpr float kHandle = 8.0f;

bool horizontal(SplitSide side) { return side == SplitSide::Left || side == SplitSide::Right; }

}  // namespace

// A value that is not finite is ignored and the former default stays; others are raised to at
// least 48.
SplitPane& SplitPane::default_primary(float v) {
  if (std::isfinite(v)) default_primary_size = std::max(v, 48.0f);
  return *this;
}

// The two minimums are checked separately, so a bad one does not block the other. Neither can be
// set below 40 here.
SplitPane& SplitPane::min_panes(float primary, float secondary) {
  if (std::isfinite(primary)) min_primary = std::max(primary, 40.0f);
  if (std::isfinite(secondary)) min_secondary = std::max(secondary, 40.0f);
  return *this;
}

namespace split_pane {

Layout begin(const SplitPane& split, Ui& ui, float& size) {
  Layout l;
  l.rect = ui.allocate_exact_size({std::max(ui.available_width(), 96.0f), std::max(ui.available_height(), 64.0f)},
                                  Sense::hover())
               .first;
  const Rect& r = l.rect;
  // Length shared by the two panes without the handle, never below 2 so that half stays positive.
  const float len = std::max((horizontal(split.side) ? r.width() : r.height()) - kHandle, 2.0f);
  const float half = len / 2.0f;
  // Neither minimum may claim more than half, so both can be met. With len 392 and minimums of 100
  // and 250, they become 100 and 196, and the primary pane may run from 100 to 196.
  const float min_p = std::isnan(split.min_primary) ? half : std::min(half, split.min_primary);
  const float min_s = std::isnan(split.min_secondary) ? half : std::min(half, split.min_secondary);
  l.min_primary = min_p;
  // The max keeps the upper limit from falling below the lower one, which std::clamp requires.
  l.max_primary = std::max(min_p, len - min_s);
  // A size that is no number (a fresh or damaged view state) starts at the default.
  if (!std::isfinite(size)) size = split.default_primary_size;
  size = std::clamp(size, l.min_primary, l.max_primary);
  const float s = size;
  // The size is measured from the side the primary pane sits on. For Left with a size of 100 in an
  // area starting at 0, the handle covers 100 to 108 and the secondary pane starts at 108.
  switch (split.side) {
    case SplitSide::Left:
      l.primary = {r.min, {r.left() + s, r.bottom()}};
      l.handle = {{r.left() + s, r.top()}, {r.left() + s + kHandle, r.bottom()}};
      l.secondary = {{r.left() + s + kHandle, r.top()}, r.max};
      break;
    case SplitSide::Right:
      l.primary = {{r.right() - s, r.top()}, r.max};
      l.handle = {{r.right() - s - kHandle, r.top()}, {r.right() - s, r.bottom()}};
      l.secondary = {r.min, {r.right() - s - kHandle, r.bottom()}};
      break;
    case SplitSide::Top:
      l.primary = {r.min, {r.right(), r.top() + s}};
      l.handle = {{r.left(), r.top() + s}, {r.right(), r.top() + s + kHandle}};
      l.secondary = {{r.left(), r.top() + s + kHandle}, r.max};
      break;
    case SplitSide::Bottom:
      l.primary = {{r.left(), r.bottom() - s}, r.max};
      l.handle = {{r.left(), r.bottom() - s - kHandle}, {r.right(), r.bottom() - s}};
      l.secondary = {r.min, {r.right(), r.bottom() - s - kHandle}};
      break;
  }
  return l;
}

void handle(const SplitPane& split, Ui& ui, const Layout& l, float& size) {
  const Theme t = theme::of_ui(ui);
  const WidgetId id = ui.make_id(split.id_source).child("handle");
  const Response h = ui.interact(l.handle, id, Sense::click_and_drag());
  const bool across = horizontal(split.side);
  if (h.hovered() || h.dragged()) {
    ui.ctx().set_cursor(across ? CursorIcon::ResizeHorizontal : CursorIcon::ResizeVertical);
  }
  const float s = size;
  // A double click restores the default size and takes precedence over a drag. The default is
  // clamped too, as the area may be too small for it.
  if (h.clicked() && h.double_clicked()) {
    size = std::clamp(split.default_primary_size, l.min_primary, l.max_primary);
  } else if (h.dragged()) {
    float d = across ? h.drag_delta().x : h.drag_delta().y;
    // At the right or bottom the pane grows when the handle moves towards smaller coordinates: a
    // drag of -10 widens it by 10.
    if (split.side == SplitSide::Right || split.side == SplitSide::Bottom) d = -d;
    size = std::clamp(s + d, l.min_primary, l.max_primary);
  }

  // Input is handled before this test, so only the painting is skipped for a handle out of view.
  if (!ui.is_rect_visible(l.handle)) return;
  Painter p = ui.painter();
  const Vec2 c = l.handle.center();
  const bool active = h.hovered() || h.dragged();
  const Stroke line = h.dragged()   ? Stroke{1.5f, t.accent}
                      : h.hovered() ? Stroke{1.5f, color::mix(t.border, t.accent, 0.55f)}
                                    : Stroke{1.0f, t.border};
  if (across) {
    p.line_segment({c.x, l.handle.top()}, {c.x, l.handle.bottom()}, line);
  } else {
    p.line_segment({l.handle.left(), c.y}, {l.handle.right(), c.y}, line);
  }
  const Vec2 grip = active ? Vec2{3.0f, 26.0f} : Vec2{2.0f, 14.0f};
  // The grip is defined for an upright handle, thin and tall; for a flat one its sides are
  // swapped.
  p.rect_filled(Rect::from_center_size(c, across ? grip : Vec2{grip.y, grip.x}), CornerRadius::same(2),
                active ? t.accent : color::mix(t.border, t.text_muted, 0.35f));
}

}  // namespace split_pane
}  // namespace wenlo_kit
