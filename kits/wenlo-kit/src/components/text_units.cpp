/*
 * Splits UTF-8 text into code points and joins them again, with trimming and lower-casing built on
 * top. Decoding, boundary finding and trimming all step through next_char, so they agree on where
 * a character ends even in malformed input. Lower-casing runs through decode, a mapping per code
 * point, and encode, so a malformed byte comes back as the three bytes of U+FFFD.
 */
#include "wenlo_kit/components/text_units.hpp"

#include <clocale>
#include <cwctype>

#include <locale.h>
#include <wctype.h>

namespace wenlo_kit::text_units {

namespace {

// One character at text[i]: its code point and length (a malformed byte reads as U+FFFD, 1 byte).
std::pair<char32_t, std::size_t> next_char(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // The length is checked before the continuation bytes are read, so a sequence cut off by the end
  // of the text gives one U+FFFD and the caller goes on one byte later. The caller must pass i
  // below text.size().
  if (n == 0 || i + n > text.size()) return {U'\uFFFD', 1};
  // The lead byte gives the top bits and each continuation byte adds six. E2 82 AC starts as 0x2,
  // becomes 0x82 and ends as 0x20AC.
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (std::size_t k = 1; k < n; ++k) {
    const auto cont = static_cast<unsigned char>(text[i + k]);
    if ((cont >> 6) != 0x2) return {U'\uFFFD', 1};
    c = (c << 6) | (cont & 0x3Fu);
  }
  return {c, n};
}

// Full Unicode case mapping comes from the C.UTF-8 locale; without it only ASCII is lowered.
locale_t utf8_ctype() {
  // Created once on first use and kept for the life of the process. A null from a failed newlocale
  // is kept too, so it is not tried again.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

char32_t lower(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
  if (locale_t loc = utf8_ctype(); loc != static_cast<locale_t>(nullptr)) {
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc));
  }
  return c;
}

}  // namespace

// Gives the byte offset just past each character: "aé" yields 1 and 3. For non-empty text the last
// entry equals text.size(); empty text yields an empty list.
std::vector<std::size_t> char_ends(std::string_view text) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size();) {
    i += next_char(text, i).second;
    ends.push_back(i);
  }
  return ends;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = next_char(text, i);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The result is a view into the caller's bytes and lives only as long as they do. One forward pass
// fixes begin at the first visible character and moves end past each later one, so inner spaces
// stay: "  a b " gives begin 2 and end 5.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = next_char(text, i);
    if (!is_white_space(c)) {
      if (!seen) begin = i;
      seen = true;
      end = i + n;
    }
    i += n;
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

std::string to_lower(std::string_view text) {
  std::u32string chars = decode(text);
  for (char32_t& c : chars) c = lower(c);
  return encode(chars);
}

}  // namespace wenlo_kit::text_units
