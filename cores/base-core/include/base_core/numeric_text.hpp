#pragma once
// Decimal text of the numbers std::to_string does not take.
#include <string>

namespace base_core {

// Decimal digits of a 128-bit unsigned count (sizes and products checked before they narrow).
std::string u128_to_string(unsigned __int128 value);

}  // namespace base_core
