#pragma once
// Text checks on path components, which on this platform are bytes of any kind.
#include <string_view>

namespace tolvane_engine::export_detail {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);
// Equal ignoring the case of ASCII letters only.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// The last component when it names an entry (not empty, "." or ".."), else empty.
std::string_view file_name_of(std::string_view path);

}  // namespace tolvane_engine::export_detail
