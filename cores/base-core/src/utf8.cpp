/*
 * Decodes UTF-8 one sequence at a time to check it or repair it. Both public functions walk the
 * text with the same helper, so they agree on what is valid: one stops at the first bad sequence,
 * the other writes U+FFFD for it and goes on after the bytes the helper counted.
 */
#include "base_core/utf8.hpp"

#include <cstdint>

namespace base_core {
namespace {

// Length of the valid sequence at i, or 0 with `consumed` = the bytes of its maximal invalid subpart.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = byte(i);
  consumed = 1;
  if (c < 0x80) return 1;
  std::size_t len;
  // Only the second byte can have a narrower range. It shuts out overlong forms (after E0 and F0),
  // surrogates (after ED) and values above U+10FFFF (after F4).
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return 0;
    const std::uint8_t cc = byte(i + k);
    const std::uint8_t min = k == 1 ? lo : 0x80;
    const std::uint8_t max = k == 1 ? hi : 0xBF;
    if (cc < min || cc > max) return 0;
    // Raised only once the byte has passed: E2 82 at the end of the text gives 2, while ED A0
    // gives 1 and A0 is then looked at anew.
    consumed = k + 1;
  }
  return len;
}

}  // namespace

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t consumed = 0;
    const std::size_t len = valid_sequence(s, i, consumed);
    if (len > 0) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += consumed;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t consumed = 0;
    const std::size_t len = valid_sequence(s, i, consumed);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace base_core
