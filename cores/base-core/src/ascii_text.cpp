/*
 * Lower-cases a copy of a text by running each character through the single-character ascii_lower.
 */
#include "base_core/ascii_text.hpp"

namespace base_core {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace base_core
