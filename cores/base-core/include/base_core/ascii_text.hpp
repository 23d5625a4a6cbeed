#pragma once
// ASCII-only text helpers for names, file endings, digests and locale tags. Only A-Z and the
// listed space bytes are touched: UTF-8 sequences pass through whole, whatever the C locale says.
#include <cstddef>
#include <string>
#include <string_view>

namespace base_core {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with A-Z lowered.
std::string ascii_lower(std::string_view text);

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Space, tab, line feed, carriage return, form feed, vertical tab: what isspace() takes in the C locale.
inline constexpr std::string_view kAsciiSpace = " \t\n\r\f\v";

// The text without the leading and trailing bytes that `space` lists.
constexpr std::string_view trim(std::string_view text, std::string_view space = kAsciiSpace) {
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace base_core
