#pragma once
// The square icon button of toolbars and inspectors, and the small tinted badge.
#include <cstdint>
#include <string_view>

#include "wenlo_kit/components/button.hpp"

namespace wenlo_kit {

struct IconButton {
  std::string_view label;  // tooltip and accessible name; empty: no tooltip
  IconCode icon = kNoIcon;
  Intent status_dot = Intent::None;
  ButtonVariant variant = ButtonVariant::Ghost;
  // 0 follows the theme's density (28 x 28, or 24 x 24 compact); 1 24 x 24, 2 28 x 28,
  // 3 30 x 26, 4 34 x 34.
  std::uint8_t size = 0;
  bool selected = false;
};

struct IconButtonMetrics {
  Vec2 size;
  float icon_half;  // half the icon square's side
};
IconButtonMetrics icon_button_metrics(std::uint8_t size, bool comfortable);

namespace icon_button {
Response show(Ui& ui, const IconButton& button);
inline Response ui(Ui& ui, const IconButton& button) { return show(ui, button); }
}  // namespace icon_button

struct Badge {
  std::string_view label;
  Intent intent = Intent::Neutral;
};

namespace badge {
// A one-line 11 px label on a faint tint of its intent colour; senses hover only.
Response show(Ui& ui, const Badge& badge);
}  // namespace badge

}  // namespace wenlo_kit
