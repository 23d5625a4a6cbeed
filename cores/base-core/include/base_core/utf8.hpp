#pragma once
// UTF-8 checks for texts that arrive as bytes of any kind (path components, file contents).
#include <string>
#include <string_view>

namespace base_core {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);
// The text with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace base_core
