#pragma once
// Option values: the whole text as one number, nothing before or after it.
#include <charconv>
#include <string>

namespace tolvane_dev {

template <class T>
bool parse_number(const std::string& text, T& value) {
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

}  // namespace tolvane_dev
