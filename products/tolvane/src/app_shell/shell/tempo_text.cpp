/*
 * Turns typed tempo text into a finite number, or nullopt when the normalized text isn't one
 * number from start to end; no range is checked.
 */
#include "tolvane_app_shell/tempo_text.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "tolvane_app_core/list_builders.hpp"

namespace tolvane_app_shell {

std::optional<double> parse_tempo_text(std::string_view text) {
  const std::string s = tolvane_app_core::normalize_number_text(text);
  if (s.empty()) return std::nullopt;
  // from_chars takes no leading "+"; one is allowed here.
  std::string_view digits = s;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  // from_chars stops at the first character it can't use and accepts "inf" and "nan", so both the
  // end and the value are checked.
  if (ec != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace tolvane_app_shell
