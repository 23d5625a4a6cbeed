#include "json_core/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace json_core {

namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and the decimal exponent of the
// first digit: value = 0.d1d2d3... x 10^point.
struct Digits {
  std::string digits;
  int point = 0;  // number of digits before the decimal point in plain notation
};

template <class Float>
Digits shortest_digits(Float magnitude) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  Digits out;
  std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') out.digits += text[i];
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  out.point = exponent + 1;
  return out;
}

// The layout a pretty float printer uses: plain decimal while the exponent stays within limits.
template <class Float>
std::string format_pretty(Float x, int max_point, int min_point) {
  std::string out;
  if (std::signbit(x)) out += '-';
  Float magnitude = std::fabs(x);
  if (magnitude == 0) return out + "0.0";
  Digits d = shortest_digits(magnitude);
  const int length = static_cast<int>(d.digits.size());
  const int kk = d.point;
  const int k = kk - length;
  if (0 <= k && kk <= max_point) {
    out += d.digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (0 < kk && kk <= max_point) {
    out += d.digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(kk));
  } else if (min_point < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += d.digits;
  } else {
    out += d.digits[0];
    if (length > 1) {
      out += '.';
      out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

std::string format_f64(double x) { return format_pretty(x, 16, -5); }

std::string format_f32(float x) { return format_pretty(x, 13, -6); }

std::string display_f64(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(x)) out += '-';
  double magnitude = std::fabs(x);
  if (magnitude == 0) return out + "0.0";
  Digits d = shortest_digits(magnitude);
  const int length = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= length) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - length), '0');
    out += ".0";
  } else {
    out += d.digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

}  // namespace json_core
