/*
 * Turns numbers into text and adapts it to a language. full_precision_text writes the shortest
 * digits that read back as the same value, always with a point; localize_decimal_separator then
 * swaps that point for a comma where uses_decimal_comma says so, and leaves text that is not a
 * plain number alone.
 */
#include "wenlo_kit/i18n/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include "base_core/ascii_text.hpp"

namespace wenlo_kit {
namespace {

constexpr std::string_view kMinusSign = "\u2212";

using base_core::is_ascii_digit;

// Optional sign, digits with one decimal point (digits on at least one side), optional exponent.
bool is_decimal_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
  }
  // The count covers both sides of the point, so "5." and ".5" pass while "." and a lone sign do
  // not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_ascii_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

template <class T>
std::string shortest(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Fixed notation writes out all the zeros: the largest double has 309 digits before the point
  // and the smallest ones need about 330 characters, so 400 leaves room.
  std::array<char, 400> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  if (ec != std::errc{}) return "NaN";
  return std::string(buf.data(), end);
}

}  // namespace

bool uses_decimal_comma(CatalogLanguage language) {
  switch (language) {
    case CatalogLanguage::German:
    case CatalogLanguage::French:
    case CatalogLanguage::Spanish:
    case CatalogLanguage::Portuguese:
    case CatalogLanguage::Russian:
      return true;
    default:
      return false;
  }
}

std::string localize_decimal_separator(CatalogLanguage language, std::string_view text) {
  std::string out(text);
  if (!uses_decimal_comma(language)) return out;
  const std::size_t dot = out.find('.');
  if (dot == std::string::npos) return out;
  std::string_view number = text;
  if (number.starts_with(kMinusSign)) number.remove_prefix(kMinusSign.size());
  // The check admits a single point, so the first one found must be the decimal point. "12.5"
  // becomes "12,5", but "1.2.3" and "3.5 Hz" stay as they are. The index belongs to the full text,
  // so removing the minus from the view does not shift it.
  if (is_decimal_number(number)) out[dot] = ',';
  return out;
}

// Portuguese takes no space before the sign although it uses a decimal comma, so this list differs
// from uses_decimal_comma. The space is a no-break one, which keeps number and sign on one line.
std::string format_percent(CatalogLanguage language, std::uint32_t value) {
  const bool spaced = language == CatalogLanguage::German || language == CatalogLanguage::French ||
                      language == CatalogLanguage::Spanish || language == CatalogLanguage::Russian;
  return std::to_string(value) + (spaced ? "\u00a0%" : "%");
}

std::string full_precision_text(float value) { return shortest(value); }
std::string full_precision_text(double value) { return shortest(value); }

}  // namespace wenlo_kit
