/*
 * Finds the cut by binary search over character ends, laying out each candidate with its ellipsis,
 * so a long line needs few layouts.
 */
#include "elide_line.hpp"

#include <vector>

namespace wenlo_kit {

std::shared_ptr<const TextLayout> elide_to_width(const Painter& p, const std::string& text, FontId font, Color32 color,
                                                 float max_width) {
  auto whole = p.layout(text, font, color);
  if (whole->width() <= max_width + 0.5f) return whole;
  std::vector<std::size_t> ends;  // byte offset after each character
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are no place to cut: "aé" gives
    // the ends 1 and 3.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && i > 0) ends.push_back(i);
  }
  ends.push_back(text.size());
  auto best = p.layout("\u2026", font, color);
  std::size_t lo = 0;
  std::size_t hi = ends.size();
  while (lo < hi) {
    // Rounds up, so lo = mid always makes progress: lo 0 and hi 1 give 1, where rounding down
    // would loop forever.
    const std::size_t mid = lo + hi - (lo + hi) / 2;
    auto probe = p.layout(text.substr(0, ends[mid - 1]) + "\u2026", font, color);
    if (probe->width() <= max_width + 0.5f) {
      best = std::move(probe);
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

}  // namespace wenlo_kit
