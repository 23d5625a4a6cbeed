#pragma once
// The 2-D painter of the kit: shapes in screen points with premultiplied colours, written to a
// Dear ImGui draw list (through a Canvas) and/or to a Recorder, clipped and faded by opacity.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/paint/recorder.hpp"
#include "wenlo_kit/paint/shapes.hpp"
#include "wenlo_kit/paint/text_layout.hpp"

struct ImDrawList;
struct ImDrawListSplitter;

namespace wenlo_kit {

// A draw list with the reserved slots that are still open on it. Kit colours are premultiplied
// while ImGui's OpenGL 3 backend blends straight alpha: the conversion happens here. A list of
// one's own needs the context to have run a frame first (its shared tessellation tables).
class Canvas {
public:
  explicit Canvas(ImDrawList* list);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ImDrawList* list() const { return list_; }

  void draw(const Shape& shape, const Rect& clip);
  // Reserves a slot: what is drawn from now on lands above what the slot is filled with later.
  std::size_t open_slot();
  void fill_slot(std::size_t slot, const std::vector<Shape>& shapes, const Rect& clip);
  // Merges every slot still open (unfilled slots stay empty); called before the list is rendered.
  void close_slots();

private:
  ImDrawList* list_;
  std::vector<std::unique_ptr<ImDrawListSplitter>> open_;
  std::size_t next_slot_ = 0;
  std::vector<std::size_t> open_ids_;
};

struct Shadow {
  Vec2 offset;
  float blur = 0.0f;
  float spread = 0.0f;
  Color32 color;
  constexpr bool operator==(const Shadow&) const = default;
  // The rectangle the shadow of rect covers before its blur.
  Rect shadow_rect(const Rect& rect) const { return rect.translate(offset).expand(spread); }
};

enum class Align : std::uint8_t { Min, Center, Max };
struct Align2 {
  Align x = Align::Min;
  Align y = Align::Min;
  static constexpr Align2 left_top() { return {Align::Min, Align::Min}; }
  static constexpr Align2 center_center() { return {Align::Center, Align::Center}; }
  static constexpr Align2 left_center() { return {Align::Min, Align::Center}; }
  static constexpr Align2 right_center() { return {Align::Max, Align::Center}; }
  static constexpr Align2 center_top() { return {Align::Center, Align::Min}; }
  // The rectangle of this size anchored at pos by this alignment.
  Rect anchor_size(Vec2 pos, Vec2 size) const;
};

struct PainterSlot {
  std::size_t canvas_slot = 0;
  std::size_t record_slot = 0;
  bool valid = false;
};

class Painter {
public:
  Painter() = default;
  Painter(Canvas* canvas, Recorder* recorder, const FontSet* fonts, WidgetId layer, Rect clip);

  WidgetId layer() const { return layer_; }
  const Rect& clip_rect() const { return clip_; }
  void set_clip_rect(const Rect& clip) { clip_ = clip; }
  // A painter clipped to the intersection of its clip and rect.
  Painter with_clip_rect(const Rect& rect) const;
  float opacity() const { return opacity_; }
  void set_opacity(float opacity);
  void multiply_opacity(float factor);
  // An invisible painter draws nothing (a sizing pass, a hidden ui).
  bool is_visible() const { return visible_ && opacity_ > 0.0f; }
  void set_invisible() { visible_ = false; }
  Canvas* canvas() const { return canvas_; }
  Recorder* recorder() const { return recorder_; }
  const FontSet* fonts() const { return fonts_; }

  void add(Shape shape);
  void path(std::vector<Vec2> points, bool closed, Color32 fill, Stroke stroke);
  void circle(Vec2 center, float radius, Color32 fill, Stroke stroke);
  void circle_filled(Vec2 center, float radius, Color32 fill) { circle(center, radius, fill, Stroke::none()); }
  void circle_stroke(Vec2 center, float radius, Stroke stroke) { circle(center, radius, Color32{}, stroke); }
  void rect(const Rect& rect, CornerRadius radius, Color32 fill, Stroke stroke, StrokeKind kind);
  void rect_filled(const Rect& r, CornerRadius radius, Color32 fill) {
    rect(r, radius, fill, Stroke::none(), StrokeKind::Inside);
  }
  void rect_stroke(const Rect& r, CornerRadius radius, Stroke stroke, StrokeKind kind) {
    rect(r, radius, Color32{}, stroke, kind);
  }
  void line_segment(Vec2 a, Vec2 b, Stroke stroke);
  void mesh(MeshShape mesh);
  // A soft shadow under rect (nothing for a transparent colour).
  void shadow(const Rect& rect, CornerRadius radius, const Shadow& shadow);
  // Laid-out text with its top-left at pos; colour: the layout's own.
  void text_layout(Vec2 pos, std::shared_ptr<const TextLayout> layout);
  // Lays text out and paints it anchored at pos; returns the painted rectangle.
  Rect text(Vec2 pos, Align2 anchor, std::string text, FontId font, Color32 color);
  std::shared_ptr<const TextLayout> layout(std::string text, FontId font, Color32 color,
                                           float wrap_width = std::numeric_limits<float>::infinity()) const;

  // A slot painted later below what is painted after it; fill innermost first.
  PainterSlot reserve();
  void fill(const PainterSlot& slot, std::vector<Shape> shapes);

private:
  Shape faded(Shape shape) const;

  Canvas* canvas_ = nullptr;
  Recorder* recorder_ = nullptr;
  const FontSet* fonts_ = nullptr;
  WidgetId layer_;
  Rect clip_ = Rect::everything();
  float opacity_ = 1.0f;
  bool visible_ = true;
};

}  // namespace wenlo_kit
