/*
 * Shortens a line of text to a width by measuring real layouts in a binary search over character
 * boundaries, so a multi-byte character is not split.
 */
#include "text_fit.hpp"

#include <string>
#include <vector>

namespace tolvane_views {
namespace {

constexpr std::string_view kEllipsis = "…";

// Byte offsets where the characters of a UTF-8 text begin, and its length at the end.
std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; other bytes begin a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::shared_ptr<const wenlo_kit::TextLayout> elide_text_to_width(const wenlo_kit::Painter& painter,
                                                                  std::string_view text, wenlo_kit::FontId font,
                                                                  wenlo_kit::Color32 color, float max_width) {
  auto whole = painter.layout(std::string(text), font, color);
  if (whole->width() <= max_width + 0.5f) return whole;
  auto best = painter.layout(std::string(kEllipsis), font, color);
  // Nothing shorter exists, so the ellipsis is returned although it is too wide.
  if (best->width() > max_width) return best;
  const auto starts = character_starts(text);
  std::size_t lo = 0, hi = starts.size() - 1;
  while (lo < hi) {
    // Rounds up: with lo 3 and hi 4 it probes 4. Rounding down would probe 3 again and loop
    // forever. Throughout, best holds the longest prefix found to fit.
    const std::size_t mid = lo + hi - (lo + hi) / 2;
    auto probe = painter.layout(std::string(text.substr(0, starts[mid])) + std::string(kEllipsis), font, color);
    if (probe->width() <= max_width + 0.5f) {
      best = std::move(probe);
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

}  // namespace tolvane_views
