#pragma once
// The update dialog: the record's state as the user sees it, the next step that fits it, the
// daily-check switch, and the Help-menu row that opens it.
#include <cstdint>
#include <string>
#include <string_view>

#include "update_kit/update_driver.hpp"
#include "update_kit/update_texts.hpp"

namespace wenlo_kit {
class Ui;
}

namespace update_kit {

inline constexpr std::string_view kUpdateDialogId = "ostrel.website.update";

// Decimal megabytes with one decimal: 12,300,000 bytes read "12.3 MB".
std::string update_size_text(std::uint64_t bytes);
// "4.2 / 12.3 MB".
std::string update_progress_text(std::uint64_t downloaded, std::uint64_t total);
// The download bar's fill: 0 without a total, never above 1.
float update_download_fraction(std::uint64_t downloaded, std::uint64_t total);

// Draws the dialog for one frame from the snapshot; returns what the user did (body first,
// then footer) and whether it was closed (Escape, the scrim or the close button).
UpdateDialogResult update_modal(wenlo_kit::Ui& ui, const UpdateDialogView& view, const UpdateTexts& texts);

// The application's once-per-frame call, last in its ui pass: the driver with the dialog above
// in the window's language.
void update_dialog_ui(wenlo_kit::Ui& ui, const ProductInfo& product, std::string_view current_version);

// The Help menu's row; draws nothing before the driver has run in this window. A click opens
// the dialog, closes the menu and returns true.
bool update_menu_entry(wenlo_kit::Ui& ui, const ProductInfo& product);

}  // namespace update_kit
