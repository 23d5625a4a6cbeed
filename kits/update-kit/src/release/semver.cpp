/*
 * Parses semantic versions and puts them in a total order. parse_semver cuts the text into three
 * numbers, a pre-release and build metadata, and refuses the whole text if one part is malformed.
 * semver_order compares those parts from most to least significant, and compare_versions reduces
 * the result to a yes or no. Pre-release and build stay as text in SemVer and are split at their
 * dots again for each comparison.
 */
#include "update_kit_release/semver.hpp"

#include <vector>
#include "base_core/ascii_text.hpp"

namespace update_kit_release {
namespace {

using base_core::is_ascii_digit;
bool is_ident_char(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// Empty text does not count as a number, which parse_number and compare_identifiers both rely on.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_ascii_digit(c)) return false;
  return !s.empty();
}

// A number without a leading zero that fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so n * 10 + digit cannot wrap. 18446744073709551615 passes; with a
    // last digit of 6 the limit drops to 1844674407370955160, n is one above it, and the text is
    // refused.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is stored as well. Empty parts are kept:
  // "1..2" gives three parts and empty text gives one empty part, which lets the callers refuse
  // them. The parts are views into s.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Dot-separated non-empty identifiers; numeric ones of a pre-release may not start with 0.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (std::string_view part : split_dots(s)) {
    if (part.empty()) return false;
    for (char c : part)
      if (!is_ident_char(c)) return false;
    // "rc.0" and "rc.01a" pass, "rc.01" does not; build metadata such as "001" is allowed.
    if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0') return false;
  }
  return true;
}

int compare_numbers(std::string_view a, std::string_view b) {
  // Equal-length digit strings compare as text; a longer one (no leading zeros) is larger.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Identifier lists by precedence: numeric ones numerically and below alphanumeric ones, others
// by bytes, a shorter list below a longer one with the same start.
int compare_identifiers(std::string_view a, std::string_view b) {
  const auto xs = split_dots(a);
  const auto ys = split_dots(b);
  for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    // "alpha.2" ranks below "alpha.10" because both second parts are digits and the shorter one is
    // smaller; compared as bytes they would come out the other way round.
    const bool xn = all_digits(xs[i]);
    const bool yn = all_digits(ys[i]);
    int c = 0;
    if (xn && yn) c = compare_numbers(xs[i], ys[i]);
    else if (xn != yn) c = xn ? -1 : 1;
    else c = xs[i] < ys[i] ? -1 : (xs[i] > ys[i] ? 1 : 0);
    if (c != 0) return c;
  }
  if (xs.size() == ys.size()) return 0;
  return xs.size() < ys.size() ? -1 : 1;
}

// Compares instead of subtracting, since an unsigned difference would wrap and lose its sign.
int three_way(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s.append("-").append(pre);
  if (!build.empty()) s.append("+").append(build);
  return s;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  std::string_view build;
  // The build part is cut off first because it may itself contain a hyphen: in "1.2.3+a-b" the
  // hyphen does not start a pre-release. "1.0.0-rc.1+5" gives build "5", then pre-release "rc.1",
  // then the numbers.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    build = text.substr(plus + 1);
    text = text.substr(0, plus);
    if (!valid_identifiers(build, false)) return std::nullopt;
  }
  std::string_view pre;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    if (!valid_identifiers(pre, true)) return std::nullopt;
  }
  const auto parts = split_dots(text);
  if (parts.size() != 3) return std::nullopt;
  const auto major = parse_number(parts[0]);
  const auto minor = parse_number(parts[1]);
  const auto patch = parse_number(parts[2]);
  if (!major || !minor || !patch) return std::nullopt;
  return SemVer{*major, *minor, *patch, std::string(pre), std::string(build)};
}

int semver_order(const SemVer& a, const SemVer& b) {
  if (int c = three_way(a.major, b.major)) return c;
  if (int c = three_way(a.minor, b.minor)) return c;
  if (int c = three_way(a.patch, b.patch)) return c;
  // A version without a pre-release is the finished one and ranks higher: 1.0.0-rc.1 comes before
  // 1.0.0.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (int c = compare_identifiers(a.pre, b.pre)) return c;
  // The SemVer standard ignores build metadata in precedence; here it breaks ties, and in the
  // opposite direction to the pre-release: 1.0.0 comes before 1.0.0+1.
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  return compare_identifiers(a.build, b.build);
}

// True when a is the same as or older than b; despite the bool, this is not an equality test.
bool compare_versions(const SemVer& a, const SemVer& b) { return semver_order(a, b) <= 0; }

}  // namespace update_kit_release
