#pragma once
// The kit's modal dialog surface: a dimming scrim over the window and, centred on it, a card with
// an optional header, a scrolling body and an optional footer. Immediate-mode: a dialog that is
// open presents its sheet once per frame; what must survive between frames lives in the
// toolkit memory under ids derived from the sheet's id.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit::dialogs {

struct SheetSpec {
  std::optional<float> max_height;  // none: only the screen bounds the card
  bool show_header = false;
  IconCode header_icon = kNoIcon;
  // With a header: its tile's tone. Without: 1 shows the overlay close button.
  std::uint8_t tone = 1;
  bool header_close = false;
  std::optional<std::string_view> subtitle;
  std::string_view title;
  WidgetId id;
  std::string_view close_label;
  std::optional<WidgetId> shake_id;
  float width = 520.0f;
  bool dismiss_on_scrim = true;
  bool close_on_escape = true;
  // No entrance: the first appearance is measured in a discarded pass before it is shown.
  bool instant = false;

  // A finite width, at least 240, replaces the width; anything else changes nothing.
  SheetSpec with_width(float w) const;
};

template <class T>
struct SheetOutcome {
  T value{};
  Rect rect;  // the card
  bool closed = false;  // Escape, the scrim or a close button asked to close in this frame
};
template <>
struct SheetOutcome<void> {
  Rect rect;
  bool closed = false;
};

namespace sheet {

inline constexpr float kAssumedFooterHeight = 58.0f;
inline constexpr std::string_view kMeasureReason = "measure wenlo_kit::dialogs sheet before presenting workspace";

// The card's bounds on a screen: the available rectangle (screen less its margins), the card
// width and the cap of its height.
struct Bounds {
  Rect available;
  float width = 0.0f;
  float height_cap = 0.0f;
};
Bounds bounds(const Rect& screen, float width, std::optional<float> max_height);
// The body's height limit under the cap, never below 40.
float body_height_limit(float cap, float header_height, float top, float bottom, float footer_height);

using Content = std::function<void(Ui&)>;
// Draws the sheet for this frame; an empty footer means none.
SheetOutcome<void> present_content(const SheetSpec& spec, Context& ctx, const Content& body, const Content& footer);

// Presents the sheet; the outcome's value is what body returned in this frame.
template <class Body>
auto present(const SheetSpec& spec, Context& ctx, Body&& body, const Content& footer = {}) {
  using R = std::invoke_result_t<Body, Ui&>;
  if constexpr (std::is_void_v<R>) {
    return present_content(spec, ctx, Content(std::forward<Body>(body)), footer);
  } else {
    SheetOutcome<R> out;
    const SheetOutcome<void> o = present_content(spec, ctx, [&](Ui& ui) { out.value = body(ui); }, footer);
    out.rect = o.rect;
    out.closed = o.closed;
    return out;
  }
}

// The scrim over the whole screen at opacity t.
void paint_scrim(Context& ctx, Painter& painter, const Theme& theme, float t);
// A click on the backdrop outside the card; its edges count as inside. A click whose position
// is unknown counts as outside.
bool scrim_clicked(Context& ctx, const Response& backdrop, const Rect& card);

}  // namespace sheet
}  // namespace wenlo_kit::dialogs
