#pragma once
// Code points of UTF-8 text, as the font library bakes them and the catalog checks read them.
#include <string_view>
#include <vector>

namespace wenlo_kit {

// Code points of a UTF-8 text; an invalid sequence yields U+FFFD.
std::vector<char32_t> decode_utf8(std::string_view text);

}  // namespace wenlo_kit
