#pragma once
// A scroll area: a viewport onto content that may be larger, moved by the smoothed wheel delta
// while the pointer is over it and by dragging its floating bar. Its offset lives in the
// toolkit memory under its id / "scroll".
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

struct ScrollState {
  Vec2 offset;
  Vec2 content_size;
  bool known = false;  // drawn before: its content size is known
};

template <class R>
struct ScrollAreaOutput {
  R inner;
  WidgetId id;
  ScrollState state;
  Rect inner_rect;  // the viewport
  Response response;
};
template <>
struct ScrollAreaOutput<void> {
  WidgetId id;
  ScrollState state;
  Rect inner_rect;
  Response response;
};

class ScrollArea {
public:
  static ScrollArea vertical() { return ScrollArea(false, true); }
  static ScrollArea horizontal() { return ScrollArea(true, false); }
  static ScrollArea both() { return ScrollArea(true, true); }
  ScrollArea& id_salt(std::string salt) { salt_ = std::move(salt); return *this; }
  ScrollArea& max_height(float h) { max_size_.y = h; return *this; }
  ScrollArea& max_width(float w) { max_size_.x = w; return *this; }
  // Shrink to the content when it is smaller than the maximum (on by default).
  ScrollArea& auto_shrink(bool on) { auto_shrink_ = on; return *this; }
  ScrollArea& vertical_offset(float y) { set_offset_y_ = y; return *this; }
  ScrollArea& horizontal_offset(float x) { set_offset_x_ = x; return *this; }

  template <class F>
  auto show(Ui& ui, F&& f) {
    Prepared p = prepare(ui);
    Ui content(ui, p.builder);
    content.set_clip_rect(p.viewport.intersect(ui.clip_rect()));
    using R = std::invoke_result_t<F, Ui&>;
    if constexpr (std::is_void_v<R>) {
      f(content);
      auto out = finish(ui, content, p);
      return ScrollAreaOutput<void>{out.id, out.state, out.inner_rect, out.response};
    } else {
      R r = f(content);
      auto out = finish(ui, content, p);
      return ScrollAreaOutput<R>{std::move(r), out.id, out.state, out.inner_rect, out.response};
    }
  }

private:
  ScrollArea(bool h, bool v) : scroll_{h, v} {}
  struct Prepared {
    WidgetId id;
    ScrollState state;
    Rect outer;      // the largest the viewport may be
    Rect viewport;   // this frame's viewport (clip)
    UiBuilder builder;
  };
  Prepared prepare(Ui& ui);
  ScrollAreaOutput<void> finish(Ui& ui, Ui& content, Prepared& p);

  bool scroll_[2];
  std::string salt_ = "scroll-area";
  Vec2 max_size_{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  bool auto_shrink_ = true;
  std::optional<float> set_offset_x_;
  std::optional<float> set_offset_y_;
};

}  // namespace wenlo_kit
