#pragma once
// The kit's modal dialog: centred over a dimming scrim, entering with a short slide, with a
// header (icon badge, title, subtitle, close button), a scrolling body and a footer whose height
// is remembered. It only reports dismissal (Escape, a click on the scrim, the close button); the
// caller ends the dialog by no longer showing it.
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/area.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

struct Modal {
  std::optional<float> max_height = std::nullopt;
  WidgetId id = {};
  std::string_view title = {};
  std::string_view close_label = "Close";  // the close button's tooltip and name
  std::optional<std::string_view> subtitle = std::nullopt;
  float width = 480.0f;
  IconCode icon = kNoIcon;
  Intent icon_tone = Intent::None;  // colours the header's badge; None: no badge
  bool close_button = true;
  bool dismiss_on_scrim_click = true;
  bool close_on_escape = true;
  bool measure_first = false;  // instant entrance; a sizing pass is discarded

  // A finite width, at least 200; anything else changes nothing.
  Modal& with_width(float w) {
    if (std::isfinite(w)) width = std::fmax(w, 200.0f);
    return *this;
  }
};

struct ModalResponse {
  Rect rect = {};
  bool dismissed = false;
};

// Scrim appearance, surface appearance and motion (0..1), and the downward offset in px.
struct ModalEnter {
  float scrim = 1.0f;
  float surface = 1.0f;
  float motion = 1.0f;
  float offset = 0.0f;
  constexpr bool operator==(const ModalEnter&) const = default;
};

// The header of a modal: what the caller gives and the width it is drawn at.
struct ModalHeader {
  std::string_view title = {};
  std::string_view close_label = {};
  std::optional<std::string_view> subtitle = std::nullopt;
  IconCode icon = kNoIcon;
  Intent tone = Intent::None;
  bool closable = true;
};

// The header band: badge, title column and close button; `close` is set when the close
// button is activated. Returns the band's response.
Response modal_header(Ui& ui, const Theme& theme, float width, const ModalHeader& header, bool& close);
// Width of the header's title column in a dialog of this width.
float modal_title_column_width(float width, float item_spacing_x, bool badge, bool closable);

namespace modal {

Rect available_rect(const Context& ctx);
ModalEnter chrome_enter(Context& ctx, WidgetId id, bool instant);
// The dialog's shadow under rect, or an empty shape once it is all but invisible.
Shape shadow(const Rect& rect, std::uint8_t corner_radius, bool dark, float appearance);
// The dialog's outline and, on a dark theme, its top highlight; returns the highlight's inset.
float paint_surface(Painter& painter, const Rect& rect, std::uint8_t corner_radius, const Theme& theme, float appearance);
// A press outside the dialog and its release outside it.
bool scrim_dismiss(Context& ctx, WidgetId id, const Response& area, const Rect& dialog);
// The footer: a separator, the content in its band, and its measured height kept under key.
Response footer(Context& ctx, Ui& ui, float width, Color32 separator, Color32 fill, float stored_height, WidgetId key,
                const std::function<void(Ui&)>& content);
// The body's height limit for a dialog of this height.
float body_max_height(float dialog_height, float header_height, float footer_height, bool has_footer);

ModalResponse show_with(Context& ctx, const Modal& modal, const std::function<void(Ui&)>& body,
                        const std::function<void(Ui&)>& footer);

template <class Body>
ModalResponse show(Context& ctx, const Modal& modal, Body&& body) {
  return show_with(ctx, modal, std::function<void(Ui&)>(std::forward<Body>(body)), {});
}
template <class Body, class Footer>
ModalResponse show(Context& ctx, const Modal& modal, Body&& body, Footer&& footer) {
  return show_with(ctx, modal, std::function<void(Ui&)>(std::forward<Body>(body)),
                   std::function<void(Ui&)>(std::forward<Footer>(footer)));
}

}  // namespace modal

// The dialog area of a modal, registered as a modal layer before it is drawn.
struct ModalAreaResult {
  Response response;
  std::optional<Rect> dialog = std::nullopt;  // the frame's dialog rectangle, once drawn
  bool top_most = false;
  bool popup_open = false;
};
ModalAreaResult modal_area(Context& ctx, const Area& area, const std::function<std::optional<Rect>(Ui&)>& frame);

// What the modal's frame closure draws with.
struct ModalFrame {
  const Modal* modal = nullptr;
  Theme theme = {};
  ModalEnter enter;
  float height = 0.0f;
  float width = 0.0f;
  float content_width = 0.0f;
  bool has_footer = false;
  WidgetId footer_key = {};
  float footer_height = 0.0f;
  bool* dismissed = nullptr;
  const std::function<void(Ui&)>* body = nullptr;
  const std::function<void(Ui&)>* footer = nullptr;
};
// Scrim, shadow slot, dialog frame with header, separator, body and footer; returns the
// dialog rectangle and sets the dismissed flag when the close button is activated.
Rect modal_content_frame(Ui& ui, const ModalFrame& frame);

// The header band's frame: margins 20 / 16 / 15 / 13, surface fill (toward bg_raised on a dark
// theme), rounded top corners.
template <class F>
auto paint_popover_frame(Ui& ui, const Theme& t, F&& content) {
  Frame frame;
  frame.inner_margin = Margin{20.0f, 16.0f, 15.0f, 13.0f};
  frame.fill = t.dark ? color::mix(t.surface, t.bg_raised, 0.24f) : t.surface;
  frame.corner_radius = CornerRadius{12, 12, 0, 0};
  return frame.show(ui, std::forward<F>(content));
}

}  // namespace wenlo_kit
