#pragma once
// Characters of UTF-8 text: where each one ends, the Unicode white space, lower case.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wenlo_kit::text_units {

// The byte offset after each character (Unicode scalar value); a malformed byte counts as one.
std::vector<std::size_t> char_ends(std::string_view text);
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);
// The Unicode White_Space property.
bool is_white_space(char32_t c);
std::string_view trim_white_space(std::string_view text);
// Each character's simple Unicode lower case.
std::string to_lower(std::string_view text);

}  // namespace wenlo_kit::text_units
