/*
 * Places widgets one after another inside a rectangle. max_rect_ is the room given, cursor_ the
 * part still free, and min_rect_ the part used so far. A request runs through next_frame(),
 * justify_and_align() and advance_after(), which shrinks cursor_ and grows min_rect_; interact()
 * then registers the result with the context. A child Ui starts from its parent's free room and
 * reports its used area back through finish_child(). Automatic ids come from a counter, so they
 * stay the same between frames as long as the calls keep their order.
 */
#include "wenlo_kit/ui/ui.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"

namespace wenlo_kit {

namespace {

using base_core::finite_non_negative_or_zero;

// An empty rectangle in the corner where the layout starts, so that min_rect_ grows from there and
// not from the far side.
Rect empty_at(const Rect& max, Direction dir) {
  Vec2 p = max.min;
  if (dir == Direction::RightToLeft) p = max.right_top();
  if (dir == Direction::BottomUp) p = max.left_bottom();
  return {p, p};
}

// Between 0 and 100, a size of 40 starts at 0, 30 or 60. A centred size of 140 starts at -20 and
// sticks out equally on both sides.
float align_in(Align a, float lo, float hi, float size) {
  switch (a) {
    case Align::Min: return lo;
    case Align::Center: return (lo + hi - size) * 0.5f;
    case Align::Max: return hi - size;
  }
  return lo;
}

}  // namespace

// Looks at this frame's own tags, not at the parents'. The pointer refers into the tag list, so
// use it before adding tags.
const std::any* UiStackFrame::tag(std::string_view name) const {
  for (const auto& [n, v] : tags) {
    if (n == name) return &v;
  }
  return nullptr;
}

Ui::Ui(Context& ctx, const LayerId& layer, WidgetId id, const Rect& max_rect, StyleRef style)
    : ctx_(&ctx),
      layer_(layer),
      id_(id),
      stack_(std::make_shared<UiStackFrame>()),
      max_rect_(max_rect),
      min_rect_(empty_at(max_rect, Direction::TopDown)),
      cursor_(max_rect),
      clip_rect_(max_rect),
      sizing_pass_(ctx.is_sizing_layer(layer)),
      style_(std::move(style)) {
  stack_->id = id;
  if (!style_) style_ = ctx.style();
}

// A salted child has an id independent of its place among its siblings; an unsalted one uses up a
// number of the parent's counter. Disabled, invisible and sizing states pass down and cannot be
// lifted by the builder.
Ui::Ui(Ui& parent, const UiBuilder& b, bool row)
    : ctx_(parent.ctx_),
      layer_(b.layer.value_or(parent.layer_)),
      id_(b.id_salt ? parent.id_.child(*b.id_salt) : parent.id_.with(parent.next_auto_id_salt_++)),
      stack_(std::make_shared<UiStackFrame>()),
      layout_(b.layout.value_or(parent.layout_)),
      max_rect_(b.max_rect.value_or(parent.available_rect_before_wrap())),
      clip_rect_(parent.clip_rect_),
      enabled_(parent.enabled_ && !b.disabled),
      visible_(parent.visible_ && !b.invisible),
      sizing_pass_(parent.sizing_pass_ || b.sizing_pass),
      opacity_(parent.opacity_),
      style_(parent.style_) {
  stack_->id = id_;
  // A plain pointer: the parent's stack frame has to outlive this child.
  stack_->parent = parent.stack_.get();
  min_rect_ = empty_at(max_rect_, layout_.main_dir);
  cursor_ = max_rect_;
  if (row) {
    // A row starts at the height of an interactive widget, so that a short label first in the row
    // lines up with a button after it.
    row_height_ = style().spacing.interact_size.y;
    set_min_height(row_height_);
  }
}

void Ui::set_tag(std::string name, std::any value) {
  for (auto& [n, v] : stack_->tags) {
    if (n == name) {
      v = std::move(value);
      return;
    }
  }
  stack_->tags.emplace_back(std::move(name), std::move(value));
}

Rect Ui::available_rect_before_wrap() const {
  Rect r = cursor_;
  // When content overruns the room, the cursor's edges cross; this yields an empty rectangle
  // instead of a negative size.
  r.max = r.max.max(r.min);
  return r;
}

Vec2 Ui::cursor() const {
  switch (layout_.main_dir) {
    case Direction::RightToLeft: return cursor_.right_top();
    case Direction::BottomUp: return cursor_.left_bottom();
    default: return cursor_.min;
  }
}

// Grows away from the edge where the layout starts, which is the right one in RightToLeft.
// max_rect_ is widened as well so that it still encloses min_rect_: used from 10 to 30, a width of
// 50 reaches 60.
void Ui::set_min_width(float w) {
  w = finite_non_negative_or_zero(w);
  if (layout_.main_dir == Direction::RightToLeft) {
    min_rect_.min.x = std::min(min_rect_.min.x, min_rect_.max.x - w);
    max_rect_.min.x = std::min(max_rect_.min.x, min_rect_.min.x);
  } else {
    min_rect_.max.x = std::max(min_rect_.max.x, min_rect_.min.x + w);
    max_rect_.max.x = std::max(max_rect_.max.x, min_rect_.max.x);
  }
}

void Ui::set_min_height(float h) {
  h = finite_non_negative_or_zero(h);
  if (layout_.main_dir == Direction::BottomUp) {
    min_rect_.min.y = std::min(min_rect_.min.y, min_rect_.max.y - h);
    max_rect_.min.y = std::min(max_rect_.min.y, min_rect_.min.y);
  } else {
    min_rect_.max.y = std::max(min_rect_.max.y, min_rect_.min.y + h);
    max_rect_.max.y = std::max(max_rect_.max.y, min_rect_.max.y);
  }
}

// Trims cursor_ too, as placement reads the free room from there and not from max_rect_.
void Ui::set_max_width(float w) {
  w = finite_non_negative_or_zero(w);
  if (layout_.main_dir == Direction::RightToLeft) {
    max_rect_.min.x = std::max(max_rect_.min.x, max_rect_.max.x - w);
    cursor_.min.x = std::max(cursor_.min.x, max_rect_.min.x);
  } else {
    max_rect_.max.x = std::min(max_rect_.max.x, max_rect_.min.x + w);
    cursor_.max.x = std::min(cursor_.max.x, max_rect_.max.x);
  }
}

void Ui::set_max_height(float h) {
  h = finite_non_negative_or_zero(h);
  max_rect_.max.y = std::min(max_rect_.max.y, max_rect_.min.y + h);
  cursor_.max.y = std::min(cursor_.max.y, max_rect_.max.y);
}

// The space counts as used, and no item spacing is added to it. min_rect_ is updated first because
// it needs the cursor from before the move.
void Ui::add_space(float amount) {
  const float a = finite_non_negative_or_zero(amount);
  switch (layout_.main_dir) {
    case Direction::TopDown:
      min_rect_.max.y = std::max(min_rect_.max.y, cursor_.min.y + a);
      cursor_.min.y += a;
      break;
    case Direction::BottomUp:
      min_rect_.min.y = std::min(min_rect_.min.y, cursor_.max.y - a);
      cursor_.max.y -= a;
      break;
    case Direction::LeftToRight:
      min_rect_.max.x = std::max(min_rect_.max.x, cursor_.min.x + a);
      cursor_.min.x += a;
      break;
    case Direction::RightToLeft:
      min_rect_.min.x = std::min(min_rect_.min.x, cursor_.max.x - a);
      cursor_.max.x -= a;
      break;
  }
}

// Reserves the slot a widget is then aligned in: as long as asked along the main direction, and as
// wide as the free room across it.
Rect Ui::next_frame(Vec2 desired) const {
  const Rect c = available_rect_before_wrap();
  switch (layout_.main_dir) {
    case Direction::TopDown: return {{c.min.x, c.min.y}, {c.max.x, c.min.y + desired.y}};
    case Direction::BottomUp: return {{c.min.x, c.max.y - desired.y}, {c.max.x, c.max.y}};
    case Direction::LeftToRight:
    case Direction::RightToLeft: {
      // In a row the slot is as high as the row, so a widget of 16 in a row of 24 gets 24 to be
      // aligned in. Without a row height the free height is used.
      const float cross = std::max(desired.y, row_height_ > 0.0f ? row_height_ : c.height());
      if (layout_.main_dir == Direction::LeftToRight) return {{c.min.x, c.min.y}, {c.min.x + desired.x, c.min.y + cross}};
      return {{c.max.x - desired.x, c.min.y}, {c.max.x, c.min.y + cross}};
    }
  }
  return c;
}

// Justifying stretches the size to the slot before the position is found. In a slot 200 wide, a
// centred 80 starts 60 in, while cross_justify makes it 200 and starts it at the edge.
Rect Ui::justify_and_align(const Rect& frame, Vec2 desired) const {
  Vec2 size = desired;
  Vec2 pos;
  if (layout_.is_horizontal()) {
    if (layout_.main_justify) size.x = frame.width();
    if (layout_.cross_justify) size.y = frame.height();
    pos.x = layout_.main_dir == Direction::LeftToRight ? frame.min.x : frame.max.x - size.x;
    pos.y = align_in(layout_.cross_align, frame.min.y, frame.max.y, size.y);
  } else {
    if (layout_.main_justify) size.y = frame.height();
    if (layout_.cross_justify) size.x = frame.width();
    pos.y = layout_.main_dir == Direction::TopDown ? frame.min.y : frame.max.y - size.y;
    pos.x = align_in(layout_.cross_align, frame.min.x, frame.max.x, size.x);
  }
  return Rect::from_min_size(pos, size);
}

// The cursor moves forward or stays, so a rectangle behind it does not reopen used room. With
// spacing 4, a bottom edge at 50 puts the next widget at 54.
void Ui::advance_after(const Rect& w) {
  const Vec2 sp = item_spacing();
  switch (layout_.main_dir) {
    case Direction::TopDown: cursor_.min.y = std::max(cursor_.min.y, w.max.y + sp.y); break;
    case Direction::BottomUp: cursor_.max.y = std::min(cursor_.max.y, w.min.y - sp.y); break;
    case Direction::LeftToRight: cursor_.min.x = std::max(cursor_.min.x, w.max.x + sp.x); break;
    case Direction::RightToLeft: cursor_.max.x = std::min(cursor_.max.x, w.min.x - sp.x); break;
  }
  // A taller widget raises the row for those after it; earlier ones stay where they were placed.
  if (layout_.is_horizontal() && row_height_ > 0.0f) row_height_ = std::max(row_height_, w.height());
  // The spacing is left out here, so a trailing gap does not count as content.
  min_rect_ = min_rect_.union_with(w);
}

Rect Ui::allocate_space(Vec2 desired) {
  // Sizes are filtered before they reach cursor_, since a bad number there would spread to the
  // widgets that follow.
  desired = Vec2{finite_non_negative_or_zero(desired.x), finite_non_negative_or_zero(desired.y)};
  const Rect rect = justify_and_align(next_frame(desired), desired);
  advance_after(rect);
  return rect;
}

std::pair<Rect, Response> Ui::allocate_exact_size(Vec2 size, Sense sense) {
  size = Vec2{finite_non_negative_or_zero(size.x), finite_non_negative_or_zero(size.y)};
  const Rect space = allocate_space(size);
  Rect rect = space;
  if (space.size() != size) {
    // Justified layouts hand out more than asked; the widget sits in it by the cross alignment.
    const bool h = layout_.is_horizontal();
    const float x = h ? space.min.x : align_in(layout_.cross_align, space.min.x, space.max.x, size.x);
    const float y = h ? align_in(layout_.cross_align, space.min.y, space.max.y, size.y) : space.min.y;
    // The cursor has already passed the whole space, but the caller gets a rectangle of the size
    // it asked for.
    rect = Rect::from_min_size({x, y}, size);
  }
  const WidgetId id = id_.with(next_auto_id_salt_++);
  return {rect, interact(rect, id, sense)};
}

Response Ui::allocate_response(Vec2 desired, Sense sense) {
  const Rect rect = allocate_space(desired);
  const WidgetId id = id_.with(next_auto_id_salt_++);
  return interact(rect, id, sense);
}

// For rectangles the caller has placed itself: the layout's alignment is skipped, yet the cursor
// and used area still take it in.
Response Ui::allocate_rect(const Rect& rect, Sense sense) {
  advance_after(rect);
  const WidgetId id = id_.with(next_auto_id_salt_++);
  return interact(rect, id, sense);
}

void Ui::advance_cursor_after_rect(const Rect& rect) { advance_after(rect); }

Response Ui::interact(const Rect& rect, WidgetId id, Sense sense) {
  // A sizing pass only measures, so its widgets are registered as disabled.
  return ctx_->interact(layer_, id, rect, clip_rect_, sense, enabled_ && !sizing_pass_);
}

void Ui::multiply_opacity(float f) {
  // Factors add up by multiplication, 0.5 twice giving 0.25; a NaN or infinite factor leaves the
  // opacity as it was.
  if (std::isfinite(f)) opacity_ = std::clamp(opacity_ * f, 0.0f, 1.0f);
}

void Ui::set_opacity(float f) {
  if (std::isfinite(f)) opacity_ = std::clamp(f, 0.0f, 1.0f);
}

// The style is shared, so the first call makes a private copy and later calls edit that copy. The
// const_cast is valid because the copy was created as a non-const object.
KitStyle& Ui::style_mut() {
  if (!style_owned_) {
    style_ = std::make_shared<KitStyle>(*style_);
    style_owned_ = true;
  }
  return const_cast<KitStyle&>(*style_);
}

void Ui::set_style(StyleRef style) {
  if (!style) return;
  style_ = std::move(style);
  // The new style is shared again, so the next style_mut() has to copy it before editing.
  style_owned_ = false;
}

Painter Ui::painter() const {
  Painter p(ctx_->canvas_of(layer_), ctx_->pass_recorder(), &ctx_->fonts(), layer_.id, clip_rect_);
  p.set_opacity(opacity_);
  // Widgets can paint without checking for these states, as the painter itself is made invisible.
  if (!visible_ || sizing_pass_) p.set_invisible();
  return p;
}

// Call this once the child is filled, as its min_rect_ at that moment is what the parent sets
// aside.
Response Ui::finish_child(Ui& child) {
  const Rect used = child.min_rect_;
  advance_after(used);
  return interact(used, child.id_, Sense::hover());
}

Response Ui::label(std::string text, std::optional<FontId> font, std::optional<Color32> color) {
  const FontId f = font.value_or(style().font(TextStyle::Body));
  Color32 c = color.value_or(style().visuals.text_color());
  if (!enabled_) c = c.gamma_multiply(style().visuals.disabled_alpha);
  // The text is laid out before space is requested, because its measured size is the size to ask
  // for.
  auto layout = layout_text(ctx_->fonts(), std::move(text), f, c);
  auto [rect, response] = allocate_exact_size(layout->size, Sense::hover());
  // A label scrolled out of view skips painting, but it still takes its space so that the widgets
  // after it do not shift.
  if (is_rect_visible(rect)) painter().text_layout(rect.min, layout);
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, enabled_, layout->text); });
  return response;
}

}  // namespace wenlo_kit
