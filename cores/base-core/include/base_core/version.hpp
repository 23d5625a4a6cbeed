#pragma once
#include <string_view>

namespace base_core {
inline constexpr std::string_view kProductName = "tolvane";
inline constexpr std::string_view kProductVersion = "0.1.12";
}  // namespace base_core
