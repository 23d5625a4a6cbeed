#pragma once
// Two panes side by side or stacked with an 8 px handle between them. The caller keeps the
// primary pane's size; dragging the handle changes it, a double-click restores the default.
#include <string>
#include <string_view>
#include <utility>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// Where the primary pane sits.
enum class SplitSide : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct SplitPane {
  std::string_view id_source;
  float default_primary_size = 240.0f;
  float min_primary = 140.0f;
  float min_secondary = 160.0f;
  SplitSide side = SplitSide::Top;

  // A finite v sets the default primary size, at least 48.
  SplitPane& default_primary(float v);
  // Each finite argument sets its minimum, at least 40.
  SplitPane& min_panes(float primary, float secondary);
};

namespace split_pane {

// The space, the clamped size and the three rectangles of one frame.
struct Layout {
  Rect rect;
  float min_primary = 0.0f;
  float max_primary = 0.0f;
  Rect primary;
  Rect handle;
  Rect secondary;
};

// Allocates the space, clamps size into it (writing it back) and lays the panes out.
Layout begin(const SplitPane& split, Ui& ui, float& size);
// The handle: its cursor, drag and double-click (size written back) and its painting.
void handle(const SplitPane& split, Ui& ui, const Layout& layout, float& size);

// Draws primary and secondary into their panes, then runs the handle.
template <class Primary, class Secondary>
void show(const SplitPane& split, Ui& ui, float& size, Primary&& primary, Secondary&& secondary) {
  const Layout layout = begin(split, ui, size);
  UiBuilder sb;
  sb.max_rect = layout.rect;
  sb.id_salt = std::string(split.id_source);
  Ui scope(ui, sb);
  auto pane = [&](const Rect& r, const char* word, auto&& content) {
    UiBuilder b;
    b.max_rect = r;
    b.id_salt = word;
    Ui child(scope, b);
    child.set_clip_rect(r.intersect(scope.clip_rect()));
    content(child);
  };
  pane(layout.primary, "primary", std::forward<Primary>(primary));
  pane(layout.secondary, "secondary", std::forward<Secondary>(secondary));
  handle(split, ui, layout, size);
}

}  // namespace split_pane
}  // namespace wenlo_kit
