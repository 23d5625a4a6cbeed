#pragma once
// The kit's push button: its variants, the colour scale of its status dot, the descriptor the
// views build every frame and the one drawing operation every labelled button goes through.
#include <cstdint>
#include <optional>
#include <string_view>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/menu/shortcut_label.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/control_size.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

enum class ButtonVariant : std::uint8_t { Primary = 0, Secondary = 1, Ghost = 2, Danger = 3, Destructive = 4 };

// Colour role of marks; 5 means none where one is optional.
enum class Intent : std::uint8_t { Neutral = 0, Accent = 1, Success = 2, Warning = 3, Danger = 4, None = 5 };
using Tone = Intent;

// text_muted, accent, success, warning, danger (none reads as neutral).
Color32 intent_color(const Theme& theme, Intent intent);

struct Button {
  std::string_view label;
  float min_width = 0.0f;
  std::optional<KeyboardShortcut> shortcut;  // shown as an 11 px hint beside the label
  Sense sense = Sense::click();
  IconCode leading_icon = kNoIcon;
  IconCode trailing_icon = kNoIcon;
  Intent status_dot = Intent::None;
  ButtonVariant variant = ButtonVariant::Secondary;
  ControlSize size = ControlSize::Default;
  bool selected = false;
  bool full_width = false;  // spans the available width

  static Button primary(std::string_view label) { return of(label, ButtonVariant::Primary); }
  static Button secondary(std::string_view label) { return of(label, ButtonVariant::Secondary); }
  static Button ghost(std::string_view label) { return of(label, ButtonVariant::Ghost); }
  static Button danger(std::string_view label) { return of(label, ButtonVariant::Danger); }
  // A finite width becomes the minimum (at least 0); anything else changes nothing.
  Button& with_min_width(float width);
  // Draws the button (dialog_button) and returns its response.
  Response show(Ui& ui) const;

private:
  static Button of(std::string_view label, ButtonVariant variant) {
    Button b;
    b.label = label;
    b.variant = variant;
    return b;
  }
};

struct ButtonPalette {
  std::optional<Color32> border;  // never set by the current palette
  Color32 rest_fill;
  Color32 hover_fill;
  Color32 content;
};
ButtonPalette button_palette(const Theme& theme, ButtonVariant variant, bool selected);

// Height, horizontal padding, label size and icon size of a button size on a theme.
struct ButtonMetrics {
  float height;
  float padding;
  float text_size;
  float icon_size;
};
ButtonMetrics button_metrics(ControlSize size, bool comfortable);

// The width dialog_button gives the button in this ui (the available width when full_width).
float button_width(const Ui& ui, const Button& button);

// Draws a Button into the ui: measured from its content, hover fade, palette surface, icons,
// label, shortcut hint, focus ring. The activating Space or Enter goes no further.
Response dialog_button(Ui& ui, const Button& button);

// After a focused widget's activation (keyboard or primary click), this frame's plain Space and
// then Enter presses are removed, so no other handler sees them.
void consume_activation_keys(Ui& ui, const Response& response);

namespace button {
// The accessibility record of a button: a Button with its label, the ui's enabled state and,
// when selected, selected = true.
WidgetInfo widget_info(const Ui& ui, std::string_view label, bool selected);
}  // namespace button

}  // namespace wenlo_kit
