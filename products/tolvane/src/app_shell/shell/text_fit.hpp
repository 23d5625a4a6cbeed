#pragma once
// One-line texts cut to a width with "…".
#include <string>
#include <string_view>

#include "wenlo_kit/paint/text_layout.hpp"

namespace tolvane_app_shell {

struct FittedText {
  std::string text;
  float width = 0.0f;
  bool shortened = false;
};

// The longest start of `text` (whole characters) that fits `max_width` with "…" after it; the
// text itself when it fits.
FittedText fit_text(const wenlo_kit::FontSet& fonts, std::string_view text, wenlo_kit::FontId font, float max_width);

}  // namespace tolvane_app_shell
