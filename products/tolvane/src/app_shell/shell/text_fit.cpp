/*
 * Shortens a line of text to a width by a binary search over its UTF-8 character boundaries,
 * measuring each candidate with the ellipsis attached.
 */
#include "text_fit.hpp"

#include <vector>

namespace tolvane_app_shell {
namespace {

float width_of(const wenlo_kit::FontSet& fonts, std::string text, wenlo_kit::FontId font) {
  return wenlo_kit::layout_text(fonts, std::move(text), font, {})->width();
}

}  // namespace

FittedText fit_text(const wenlo_kit::FontSet& fonts, std::string_view text, wenlo_kit::FontId font, float max_width) {
  const float full = width_of(fonts, std::string(text), font);
  if (full <= max_width) return {std::string(text), full, false};
  // Character boundaries of the UTF-8 text.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  std::size_t lo = 0, hi = cuts.size();  // how many boundaries to keep: the answer lies in [0, hi]
  // The fallback when not even one character fits; it is returned even if it is wider than
  // max_width.
  FittedText best{"\xE2\x80\xA6", width_of(fonts, "\xE2\x80\xA6", font), true};
  while (lo < hi) {
    // Rounded up, so mid is at least 1 for cuts[mid - 1] and lo = mid makes progress: lo 0 and hi
    // 1 give mid 1.
    const std::size_t mid = (lo + hi + 1) / 2;
    std::string candidate = std::string(text.substr(0, cuts[mid - 1])) + "\xE2\x80\xA6";
    const float w = width_of(fonts, candidate, font);
    if (w <= max_width) {
      lo = mid;
      best = {std::move(candidate), w, true};
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

}  // namespace tolvane_app_shell
