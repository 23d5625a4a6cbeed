#pragma once
// One line of text cut to a width with "…", as the lane names need it.
#include <memory>
#include <string_view>

#include "wenlo_kit/paint/painter.hpp"

namespace tolvane_views {

// The text laid out in the font and colour; when wider than max_width + 0.5, the longest
// prefix of whole characters that fits with "…" appended (or "…" alone).
std::shared_ptr<const wenlo_kit::TextLayout> elide_text_to_width(const wenlo_kit::Painter& painter,
                                                                  std::string_view text, wenlo_kit::FontId font,
                                                                  wenlo_kit::Color32 color, float max_width);

}  // namespace tolvane_views
