// Gallery page "icons": the 230 icons in a grid, each with its code.
#include <string>

#include "gallery.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"

namespace {

using namespace wenlo_kit;

const Color32 kBackground = Color32::from_rgb(18, 19, 24);
const Color32 kIcon = Color32::from_rgb(228, 230, 238);
const Color32 kCaption = Color32::from_rgb(128, 133, 148);
const Color32 kCell = Color32::from_rgb(28, 30, 37);

// Lays the icons out by code, row by row, and paints each cell before the icon and number that lie
// on it.
void icons_page(Ui& ui) {
  Painter painter = ui.painter();
  const Rect screen = ui.max_rect();
  painter.rect_filled(screen, CornerRadius{}, kBackground);
  painter.text({16, 12}, Align2::left_top(), "Icons 0-229", FontId::proportional(13), kCaption);
  constexpr int kColumns = 20;
  constexpr float kTop = 34.0f, kCellW = 62.0f, kCellH = 63.0f, kIconSide = 32.0f;
  // Centres the 20 columns: a screen 1280 wide leaves (1280 - 1240) / 2 = 20 on the left. Code 47
  // then falls in column 7, row 2, with its cell at x 454, y 160.
  const float left = (screen.width() - kColumns * kCellW) * 0.5f;
  for (int code = 0; code < kIconCount; ++code) {
    const int col = code % kColumns, row = code / kColumns;
    const Rect cell = Rect::from_min_size({left + col * kCellW, kTop + row * kCellH}, {kCellW - 4, kCellH - 4});
    painter.rect_filled(cell, CornerRadius::same(6), kCell);
    // The icon covers 8 to 40 of the 59 high cell, which leaves the strip below for the number.
    const Rect icon = Rect::from_center_size({cell.center().x, cell.min.y + 24}, {kIconSide, kIconSide});
    paint_icon(static_cast<IconCode>(code), painter, icon, kIcon);
    painter.text({cell.center().x, cell.max.y - 4}, Align2{Align::Center, Align::Max}, std::to_string(code),
                 FontId::proportional(13), kCaption);
  }
}

const tolvane_dev::GalleryPage kIcons("icons", icons_page);

}  // namespace
