#pragma once
// UTF-8 checks for path texts, which on this system are arbitrary bytes.
#include <string>
#include <string_view>

namespace tolvane_engine::audio_source {

// The text with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace tolvane_engine::audio_source
