#pragma once
#include <string_view>

namespace base_core {
// The name users read, and the id folders, paths and machine-read records use.
inline constexpr std::string_view kProductName = "Tolvane";
inline constexpr std::string_view kProductId = "tolvane";
inline constexpr std::string_view kProductVersion = "0.1.12";
}  // namespace base_core
