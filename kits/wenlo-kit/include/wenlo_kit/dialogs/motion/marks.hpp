#pragma once
// The two animated marks of the dialogs: the icon tile (a rounded square with an icon and an
// optional busy arc) and the pill (a small rounded label with an optional pulsing dot).
#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

#include "wenlo_kit/icons/icon_code.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

// The colour of a mark's tone: 0 neutral (text_muted), 1 accent (accent_strong), 2 success,
// 3 warning, 4 danger; anything else reads as neutral.
Color32 tone_color(const Theme& theme, std::uint8_t tone);

// An icon, or a painter of its own into the tile shrunk by 6 px.
using TileContent = std::variant<IconCode, std::function<void(Painter&, const Rect&)>>;

// A size x size tile taking no input; returns its rectangle.
Rect icon_tile(Ui& ui, const Theme& theme, const TileContent& content, float size, std::uint8_t tone, bool busy,
               float busy_phase);
// Corner radius of a tile: a quarter of its side, at least 8 and at most 16.
float icon_tile_radius(float size);

// A 22 px high label; icon kNoIcon for none.
void pill(Ui& ui, const Theme& theme, IconCode icon, std::string_view label, std::uint8_t tone, bool pulsing,
          float phase);

}  // namespace wenlo_kit
