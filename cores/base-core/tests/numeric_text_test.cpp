/*
 * Tests the decimal text of unsigned 128-bit numbers at zero, on both sides of 2^64 and at the
 * maximum.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base_core/numeric_text.hpp"

namespace {

TEST(NumericText, WritesEvery128BitCountInDecimal) {
  using u128 = unsigned __int128;
  struct Case {
    u128 value;
    std::string expected;
  };
  // The cast comes before the addition; in 64 bits the sum would wrap to 0.
  const u128 two_to_64 = static_cast<u128>(std::numeric_limits<std::uint64_t>::max()) + 1;
  // The value times 1000 checks that zeros at the end are kept.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {two_to_64, "18446744073709551616"},
      {two_to_64 * 1000, "18446744073709551616000"},
      {std::numeric_limits<u128>::max(), "340282366920938463463374607431768211455"},
  };
  for (const Case& c : cases) EXPECT_EQ(base_core::u128_to_string(c.value), c.expected);
}

}  // namespace
