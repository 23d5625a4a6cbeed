#pragma once
// A region of a layer that lays widgets out: id, layout, clip, enabled state, opacity, style and
// tags. Allocating space with a sense gives a Response; closures run in child scopes.
#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wenlo_kit/paint/painter.hpp"
#include "wenlo_kit/ui/context.hpp"
#include "wenlo_kit/ui/kit_style.hpp"
#include "wenlo_kit/ui/response.hpp"

namespace wenlo_kit {

enum class Direction : std::uint8_t { LeftToRight, RightToLeft, TopDown, BottomUp };

struct Layout {
  Direction main_dir = Direction::TopDown;
  bool main_justify = false;   // items take the whole main extent
  Align cross_align = Align::Min;
  bool cross_justify = false;  // items take the whole cross extent

  static constexpr Layout top_down(Align cross) { return {Direction::TopDown, false, cross, false}; }
  static constexpr Layout bottom_up(Align cross) { return {Direction::BottomUp, false, cross, false}; }
  static constexpr Layout left_to_right(Align cross) { return {Direction::LeftToRight, false, cross, false}; }
  static constexpr Layout right_to_left(Align cross) { return {Direction::RightToLeft, false, cross, false}; }
  constexpr Layout with_cross_justify(bool j) const { Layout l = *this; l.cross_justify = j; return l; }
  constexpr Layout with_main_justify(bool j) const { Layout l = *this; l.main_justify = j; return l; }
  constexpr bool is_horizontal() const { return main_dir == Direction::LeftToRight || main_dir == Direction::RightToLeft; }
  constexpr bool operator==(const Layout&) const = default;
};

// One frame of the ui stack: its id and the named tags it carries (a scoped theme).
struct UiStackFrame {
  WidgetId id;
  const UiStackFrame* parent = nullptr;
  std::vector<std::pair<std::string, std::any>> tags;
  // The tag of that name on this frame only.
  const std::any* tag(std::string_view name) const;
};

template <class R>
struct InnerResponse {
  R inner;
  Response response;
};
template <>
struct InnerResponse<void> {
  Response response;
};

// How a child ui is made.
struct UiBuilder {
  std::optional<Rect> max_rect;
  std::optional<Layout> layout;
  std::optional<std::string> id_salt;
  bool disabled = false;
  bool invisible = false;
  bool sizing_pass = false;
  std::optional<LayerId> layer;
};

class Ui {
public:
  // A root ui of a layer.
  Ui(Context& ctx, const LayerId& layer, WidgetId id, const Rect& max_rect, StyleRef style);
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Context& ctx() const { return *ctx_; }
  WidgetId id() const { return id_; }
  WidgetId make_id(std::string_view source) const { return id_.child(source); }
  WidgetId make_id(std::string_view source, std::uint64_t index) const { return id_.child(source, index); }
  // The id the next widget gets when it has no id source of its own.
  WidgetId next_auto_id() const { return id_.with(next_auto_id_salt_); }
  const LayerId& layer_id() const { return layer_; }
  const UiStackFrame& stack() const { return *stack_; }
  void set_tag(std::string name, std::any value);

  // Layout.
  const Layout& layout() const { return layout_; }
  const Rect& max_rect() const { return max_rect_; }
  // What the ui's widgets have used so far (at least its minimum size).
  const Rect& min_rect() const { return min_rect_; }
  Rect available_rect_before_wrap() const;
  Vec2 available_size() const { return available_rect_before_wrap().size().max(Vec2{}); }
  float available_width() const { return available_size().x; }
  float available_height() const { return available_size().y; }
  Vec2 cursor() const;
  void set_min_width(float w);
  void set_min_height(float h);
  void set_min_size(Vec2 s) { set_min_width(s.x); set_min_height(s.y); }
  void set_max_width(float w);
  void set_max_height(float h);
  void set_width(float w) { set_min_width(w); set_max_width(w); }
  void add_space(float amount);
  Vec2 item_spacing() const { return style().spacing.item_spacing; }

  // Allocation.
  Rect allocate_space(Vec2 desired);
  std::pair<Rect, Response> allocate_exact_size(Vec2 size, Sense sense);
  Response allocate_response(Vec2 desired, Sense sense);
  // Takes rect (wherever it lies) into the layout.
  Response allocate_rect(const Rect& rect, Sense sense);
  void advance_cursor_after_rect(const Rect& rect);
  // Senses rect under id without taking space.
  Response interact(const Rect& rect, WidgetId id, Sense sense);

  // Clip, state and look.
  const Rect& clip_rect() const { return clip_rect_; }
  void set_clip_rect(const Rect& r) { clip_rect_ = r; }
  bool is_rect_visible(const Rect& r) const { return is_visible() && r.intersects(clip_rect_); }
  bool is_enabled() const { return enabled_; }
  void disable() { enabled_ = false; }
  void set_enabled(bool e) { if (!e) enabled_ = false; }
  // Puts back the flag a caller read before it disabled the ui for one widget.
  void restore_enabled(bool was_enabled) { enabled_ = was_enabled; }
  bool is_visible() const { return visible_; }
  void set_invisible() { visible_ = false; }
  float opacity() const { return opacity_; }
  void multiply_opacity(float f);
  void set_opacity(float f);
  // The first frame of a new area measures its content without showing it.
  bool is_sizing_pass() const { return sizing_pass_; }

  const KitStyle& style() const { return *style_; }
  const StyleRef& style_ref() const { return style_; }
  // A private copy of the style to change.
  KitStyle& style_mut();
  void set_style(StyleRef style);

  Painter painter() const;
  const FontSet& fonts() const { return ctx_->fonts(); }

  // Child scopes. The closure gets the child ui; the parent takes the child's used rectangle.
  template <class F>
  auto scope(F&& f) { return scope_builder(UiBuilder{}, std::forward<F>(f)); }
  template <class F>
  auto horizontal(F&& f) { return with_layout(Layout::left_to_right(Align::Center), std::forward<F>(f), true); }
  template <class F>
  auto vertical(F&& f) { return with_layout(Layout::top_down(Align::Min), std::forward<F>(f)); }
  template <class F>
  auto with_layout(Layout layout, F&& f, bool row = false) {
    UiBuilder b;
    b.layout = layout;
    return scope_builder(b, std::forward<F>(f), row);
  }
  template <class F>
  auto scope_builder(UiBuilder builder, F&& f, bool row = false) {
    Ui child(*this, builder, row);
    using R = std::invoke_result_t<F, Ui&>;
    if constexpr (std::is_void_v<R>) {
      f(child);
      return InnerResponse<void>{finish_child(child)};
    } else {
      R r = f(child);
      return InnerResponse<R>{std::move(r), finish_child(child)};
    }
  }

  // A child ui over max_rect that is not part of this ui's layout.
  Ui(Ui& parent, const UiBuilder& builder, bool row = false);

  // Plain text in the body style (or the given font) and colour, as one widget.
  Response label(std::string text, std::optional<FontId> font = std::nullopt,
                 std::optional<Color32> color = std::nullopt);

private:
  Response finish_child(Ui& child);
  Rect next_frame(Vec2 desired) const;
  Rect justify_and_align(const Rect& frame, Vec2 desired) const;
  void advance_after(const Rect& widget);

  Context* ctx_;
  LayerId layer_;
  WidgetId id_;
  std::uint64_t next_auto_id_salt_ = 0;
  std::shared_ptr<UiStackFrame> stack_;
  Layout layout_;
  Rect max_rect_;
  Rect min_rect_;
  Rect cursor_;  // the region still free, shrinking in the main direction
  float row_height_ = 0.0f;
  Rect clip_rect_;
  bool enabled_ = true;
  bool visible_ = true;
  bool sizing_pass_ = false;
  float opacity_ = 1.0f;
  StyleRef style_;
  bool style_owned_ = false;
};

}  // namespace wenlo_kit
