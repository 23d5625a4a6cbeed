/*
 * Turns drawing calls into shapes, fades them by the current opacity and passes them to a Canvas,
 * a Recorder or both; either may be null. The simple calls end in add, which applies the clip and
 * opacity of that moment. Content that belongs beneath later shapes takes two steps: reserve marks
 * the place and fill supplies the shapes once they are known.
 */
#include "wenlo_kit/paint/painter.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base_core/one_handler_each.hpp"

namespace wenlo_kit {

// pos is where the chosen point of the box lands, separately on both axes. With position 100 and
// size 40 the box starts at 100 for Min, 80 for Center and 60 for Max.
Rect Align2::anchor_size(Vec2 pos, Vec2 size) const {
  auto place = [](Align a, float p, float s) {
    switch (a) {
      case Align::Min: return p;
      case Align::Center: return p - s * 0.5f;
      case Align::Max: return p - s;
    }
    return p;
  };
  return Rect::from_min_size({place(x, pos.x, size.x), place(y, pos.y, size.y)}, size);
}

Painter::Painter(Canvas* canvas, Recorder* recorder, const FontSet* fonts, WidgetId layer, Rect clip)
    : canvas_(canvas), recorder_(recorder), fonts_(fonts), layer_(layer), clip_(clip) {}

// The copy keeps the target, layer and opacity. Intersecting means that nested clips can narrow
// the area but not widen it.
Painter Painter::with_clip_rect(const Rect& rect) const {
  Painter p = *this;
  p.clip_ = clip_.intersect(rect);
  return p;
}

// A value that is not finite resets to fully opaque here, whereas multiply_opacity ignores such a
// factor and keeps the current opacity.
void Painter::set_opacity(float opacity) {
  opacity_ = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
}

void Painter::multiply_opacity(float factor) {
  // Factors accumulate: 0.5 applied twice to full opacity gives 0.25.
  if (std::isfinite(factor)) opacity_ = std::clamp(opacity_ * factor, 0.0f, 1.0f);
}

namespace {

// Fades each kind of shape's colours by one factor; a kind added without a case fails to build.
struct Fade {
  float f;

  void operator()(EmptyShape&) const {}
  void operator()(PathShape& s) const { fill_and_stroke(s); }
  void operator()(CircleShape& s) const { fill_and_stroke(s); }
  void operator()(RectShape& s) const { fill_and_stroke(s); }
  void operator()(LineShape& s) const { s.stroke.color = s.stroke.color.gamma_multiply(f); }
  void operator()(MeshShape& s) const {
    for (auto& v : s.vertices) v.color = v.color.gamma_multiply(f);
  }
  void operator()(TextShape& s) const { s.color = s.color.gamma_multiply(f); }

  template <class S>
  void fill_and_stroke(S& s) const {
    s.fill = s.fill.gamma_multiply(f);
    s.stroke.color = s.stroke.color.gamma_multiply(f);
  }
};

// The null pointer only carries the variant's type and is not read.
static_assert(base_core::every_alternative_handled<Fade>(static_cast<Shape*>(nullptr)));

}  // namespace

Shape Painter::faded(Shape shape) const {
  if (opacity_ >= 1.0f) return shape;
  std::visit(Fade{opacity_}, shape);
  return shape;
}

void Painter::add(Shape shape) {
  if (!is_visible()) return;
  Shape s = faded(std::move(shape));
  // The canvas draws first, because the recorder then takes the shape by move.
  if (canvas_ != nullptr) canvas_->draw(s, clip_);
  if (recorder_ != nullptr) recorder_->add(layer_, clip_, std::move(s));
}

void Painter::path(std::vector<Vec2> points, bool closed, Color32 fill, Stroke stroke) {
  add(PathShape{std::move(points), closed, fill, stroke});
}

void Painter::circle(Vec2 center, float radius, Color32 fill, Stroke stroke) {
  add(CircleShape{center, radius, fill, stroke});
}

void Painter::rect(const Rect& r, CornerRadius radius, Color32 fill, Stroke stroke, StrokeKind kind) {
  add(RectShape{r, radius, fill, stroke, kind, 0.0f});
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) { add(LineShape{a, b, stroke}); }

void Painter::mesh(MeshShape mesh) { add(std::move(mesh)); }

void Painter::shadow(const Rect& r, CornerRadius radius, const Shadow& s) {
  // A negative blur counts as 0, which Canvas draws as a plain filled rectangle.
  if (s.color.a == 0) return;
  // The blurred edge is centred on the shadow rectangle's outline, as a Gaussian's half point.
  add(RectShape{s.shadow_rect(r), radius, s.color, Stroke::none(), StrokeKind::Inside, std::max(s.blur, 0.0f)});
}

void Painter::text_layout(Vec2 pos, std::shared_ptr<const TextLayout> layout) {
  if (!layout) return;
  // Read before the layout is moved into the shape, after which the pointer is empty.
  const Color32 c = layout->color;
  add(TextShape{pos, std::move(layout), c});
}

std::shared_ptr<const TextLayout> Painter::layout(std::string text, FontId font, Color32 color,
                                                  float wrap_width) const {
  // Stands in when there are no fonts, so that text can still be laid out without dereferencing a
  // null set.
  static const FontSet no_fonts(nullptr);
  return layout_text(fonts_ != nullptr ? *fonts_ : no_fonts, std::move(text), font, color, wrap_width);
}

Rect Painter::text(Vec2 pos, Align2 anchor, std::string s, FontId font, Color32 color) {
  auto lay = layout(std::move(s), font, color);
  // The layout must be non-null here, and its size is read before text_layout takes it over. The
  // rectangle is returned even if nothing gets painted.
  const Rect r = anchor.anchor_size(pos, lay->size);
  text_layout(r.min, std::move(lay));
  return r;
}

PainterSlot Painter::reserve() {
  PainterSlot slot;
  // The slot stays invalid while nothing is visible, and fill then ignores it.
  if (!is_visible()) return slot;
  slot.valid = true;
  if (canvas_ != nullptr) slot.canvas_slot = canvas_->open_slot();
  if (recorder_ != nullptr) slot.record_slot = recorder_->reserve(layer_, clip_);
  return slot;
}

// Shapes fade by the opacity at the time of filling. The canvas also clips with the current clip_,
// while the recorder was given the one from reserve, so fill with the same clip that was used to
// reserve.
void Painter::fill(const PainterSlot& slot, std::vector<Shape> shapes) {
  if (!slot.valid) return;
  for (auto& s : shapes) s = faded(std::move(s));
  if (canvas_ != nullptr) canvas_->fill_slot(slot.canvas_slot, shapes, clip_);
  if (recorder_ != nullptr) recorder_->fill(slot.record_slot, std::move(shapes));
}

}  // namespace wenlo_kit
