/*
 * Pins the exact text of three number formatters with tables of values and expected strings. Two
 * give the shortest text for a double or a float and switch to exponents at limits that differ by
 * width. The third, for messages, stays with plain decimals and also names infinities and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json_core/number_format.hpp"

namespace {

TEST(NumberFormat, DoublesUseTheShortestTextAndSwitchToExponentsAtTheLimits) {
  struct Case {
    double value;
    std::string text;
  };
  // Comparing text also checks the sign of -0.0, which == on numbers would miss. 1e15 and 1e-5
  // stay plain, while 1e16 and 1e-6 take an exponent.
  const Case cases[] = {
      {106.0, "106.0"},
      {0.62, "0.62"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {1234.5678, "1234.5678"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e17, "1e17"},
      {9007199254740992.0, "9007199254740992.0"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {1.5e20, "1.5e20"},
      {-1e21, "-1e21"},
      {0.0001, "0.0001"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_core::format_f64(c.value), c.text) << c.text;
}

TEST(NumberFormat, FloatsUseTheShortestTextAtTheirOwnWidth) {
  struct Case {
    float value;
    std::string text;
  };
  // 16777217 is 2^24 + 1, which a float cannot hold, so the literal itself becomes 16777216. Here
  // 1e12 and 1e-6 stay plain, while 1e13 and 1e-7 take an exponent.
  const Case cases[] = {
      {106.0f, "106.0"},
      {0.62f, "0.62"},
      {0.92f, "0.92"},
      {0.1f, "0.1"},
      {1.0f, "1.0"},
      {-0.0f, "-0.0"},
      {16777217.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_core::format_f32(c.value), c.text) << c.text;
}

TEST(NumberFormat, MessagesShowPlainDecimalsWithAPoint) {
  struct Case {
    double value;
    std::string text;
  };
  // 2^64 shows its shortest digits padded with zeros, 18446744073709552000.0, rather than its
  // exact value.
  const Case cases[] = {
      {1.5, "1.5"},
      {1.0, "1.0"},
      {-3.0, "-3.0"},
      {-0.0, "-0.0"},
      {1e20, "100000000000000000000.0"},
      {18446744073709551616.0, "18446744073709552000.0"},
      {1e-7, "0.0000001"},
      {0.000123, "0.000123"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_core::display_f64(c.value), c.text) << c.text;
}

}  // namespace
