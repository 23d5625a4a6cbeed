/*
 * Peels digits off the low end and reverses them, so 120 is gathered as "021"; zero is answered
 * first because the loop would leave it empty.
 */
#include "base_core/numeric_text.hpp"

#include <algorithm>

namespace base_core {

std::string u128_to_string(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace base_core
