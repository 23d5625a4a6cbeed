/*
 * Reduces any UTF-8 text to printable ASCII for the PDF's fonts and strings. The text is decoded
 * to code points, trimmed of Unicode whitespace at both ends and mapped character by character,
 * and a fallback replaces a result with nothing readable in it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "engrave_core/sheet.hpp"

namespace engrave_core {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Code points of a UTF-8 text; a malformed sequence counts as one invalid character per byte.
std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      out.push_back(kInvalid);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: for E2 82 AC the mask is 0x0F, leaving 2, and the loop
    // builds 0x20AC.
    char32_t cp = len == 1 ? b : (b & (0x7F >> len));
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(kInvalid);
      // Advancing by one byte lets a valid character inside the broken sequence survive: C3 41
      // gives one invalid mark, then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string pdf_safe_text(std::string_view text, std::string_view fallback) {
  const std::vector<char32_t> chars = decode_utf8(text);
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && is_unicode_whitespace(chars[first])) ++first;
  while (last > first && is_unicode_whitespace(chars[last - 1])) --last;
  std::string mapped;
  bool readable = false;
  for (std::size_t i = first; i < last; ++i) {
    const char32_t c = chars[i];
    char out = '?';
    if (is_unicode_whitespace(c)) {
      out = ' ';
    } else if (c >= 32 && c <= 126) {
      out = static_cast<char>(c);
      readable |= (out >= '0' && out <= '9') || (out >= 'A' && out <= 'Z') || (out >= 'a' && out <= 'z');
    }
    mapped += out;
  }
  const std::string_view kept = trim_spaces(mapped);
  // "Café 5" becomes "Caf? 5" and is kept, but a title of Greek letters would be all question
  // marks, so the fallback is used.
  if (kept.empty() || !readable) return std::string(fallback);
  return std::string(kept);
}

}  // namespace engrave_core
