/*
 * Prints floating-point numbers with the fewest digits that read back to the same value.
 * shortest_digits splits a magnitude into digits and a decimal point, and two layouts are built on
 * it: append_pretty switches to an exponent for very large or small numbers, display_f64 writes
 * plain decimals throughout.
 */
#include "json_core/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace json_core {

namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and where the decimal point
// goes: value = 0.d1d2d3... x 10^point.
struct Digits {
  // Not null-terminated; only the first length characters are set.
  char digits[32];
  int length = 0;
  int point = 0;
};

// Float must stay the caller's own type: 0.1f yields the digit 1, but widened to double first it
// would yield many more. 1234.5 is printed as 1.2345e+03, giving digits 12345 and point 4.
template <class Float>
Digits shortest_digits(Float magnitude) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  Digits out;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') out.digits[out.length++] = *p;
  }
  ++p;  // 'e'
  // from_chars rejects a leading '+'.
  if (p < res.ptr && *p == '+') ++p;
  int exponent = 0;
  std::from_chars(p, res.ptr, exponent);
  out.point = exponent + 1;
  return out;
}

// Plain decimal while the exponent stays within limits, else d.ddde-x with no '+'.
template <class Float>
void append_pretty(std::string& out, Float x, int max_point, int min_point) {
  if (std::signbit(x)) out += '-';
  const Float magnitude = std::fabs(x);
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  const Digits d = shortest_digits(magnitude);
  const int length = d.length;
  const int kk = d.point;
  const int k = kk - length;
  // 1500 has digits 15 and point 4, so k = 2 zeros follow: 1500.0.
  if (0 <= k && kk <= max_point) {
    out.append(d.digits, static_cast<std::size_t>(length));
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (0 < kk && kk <= max_point) {
    out.append(d.digits, static_cast<std::size_t>(kk));
    out += '.';
    out.append(d.digits + kk, static_cast<std::size_t>(length - kk));
  } else if (min_point < kk && kk <= 0) {
    // 0.00125 has digits 125 and point -2, so two zeros come first.
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(d.digits, static_cast<std::size_t>(length));
  } else {
    out += d.digits[0];
    if (length > 1) {
      out += '.';
      out.append(d.digits + 1, static_cast<std::size_t>(length - 1));
    }
    out += 'e';
    char exp[8];
    auto res = std::to_chars(exp, exp + sizeof exp, kk - 1);
    out.append(exp, res.ptr);
  }
}

}  // namespace

void append_f64(std::string& out, double x) { append_pretty(out, x, 16, -5); }
void append_f32(std::string& out, float x) { append_pretty(out, x, 13, -6); }

std::string format_f64(double x) {
  std::string out;
  append_f64(out, x);
  return out;
}

std::string format_f32(float x) {
  std::string out;
  append_f32(out, x);
  return out;
}

std::string display_f64(double x) {
  // Must precede shortest_digits, which expects finite input.
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(x)) out += '-';
  double magnitude = std::fabs(x);
  if (magnitude == 0) return out + "0.0";
  const Digits d = shortest_digits(magnitude);
  const auto length = static_cast<std::size_t>(d.length);
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out.append(d.digits, length);
  } else if (static_cast<std::size_t>(d.point) >= length) {
    out.append(d.digits, length);
    out.append(static_cast<std::size_t>(d.point) - length, '0');
    out += ".0";
  } else {
    const auto point = static_cast<std::size_t>(d.point);
    out.append(d.digits, point);
    out += '.';
    out.append(d.digits + point, length - point);
  }
  return out;
}

}  // namespace json_core
