/*
 * Reads numbers as people type them, returning nullopt for text that is not entirely a number.
 * parse_number_for picks the path by language: decimal-comma languages go through
 * parse_localized_number, others keep the comma as an error. Both turn the Unicode minus into '-'
 * and hand the cleaned text to parse_decimal.
 */
#include "wenlo_kit/i18n/number_parse.hpp"

#include <charconv>
#include <cstdint>
#include <string>

#include "wenlo_kit/i18n/number_text.hpp"

namespace wenlo_kit {
namespace {

constexpr std::string_view kMinusSign = "\u2212";

// Code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at i and its length in bytes; a stray byte reads as itself.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
  if (len == 1 || i + len > s.size()) return {b0, 1};
  // The mask keeps the payload bits of the lead byte: for a length of 2 it is 0x1F, so C2 A0 gives
  // (0x02 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t c = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {c, len};
}

std::optional<double> parse_decimal(std::string_view s) {
  // std::from_chars accepts a leading '-' but no '+', so one plus is removed first; a second one
  // is refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed, so "1.5x" fails, and so does a value outside the range of
  // double.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// White space is dropped everywhere, not just at the ends, so digit grouping by spaces works: "1
// 234,5" becomes "1234.5". A point stays a point, which makes "1.234,5" into "1.234.5" and
// therefore nullopt.
std::optional<double> parse_localized_number(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, kMinusSign.size()) == kMinusSign) {
      clean.push_back('-');
      i += kMinusSign.size();
      continue;
    }
    const auto [c, len] = decode(text, i);
    if (!is_white_space(c)) {
      if (c == ',') {
        clean.push_back('.');
      } else {
        clean.append(text.substr(i, len));
      }
    }
    i += len;
  }
  return parse_decimal(clean);
}

std::optional<double> parse_number_for(CatalogLanguage language, std::string_view text) {
  if (uses_decimal_comma(language)) return parse_localized_number(text);
  std::string clean;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, kMinusSign.size()) == kMinusSign) {
      clean.push_back('-');
      i += kMinusSign.size();
    } else {
      clean.push_back(text[i++]);
    }
  }
  // Only outer white space is removed here; "1 234" and "1,5" keep their inner character and are
  // refused by parse_decimal.
  const auto first = clean.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = clean.find_last_not_of(" \t\r\n");
  return parse_decimal(std::string_view(clean).substr(first, last - first + 1));
}

}  // namespace wenlo_kit
