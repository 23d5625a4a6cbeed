/*
 * Tests conversions from double to integer that clamp to the target's range, rounding, and SHA-256
 * against the published digest of "abc". A plain cast of NaN or of a value out of range is
 * undefined in C++, so those inputs matter most.
 */
#include "base_core/numeric.hpp"
#include "base_core/sha256.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SaturatingCast, NeverLeavesTheTargetRange) {
  struct Case { double in; long long expected; };
  // 9.2233720368547758e18 is 2^63, one above the largest long long. That maximum itself rounds to
  // 2^63 as a double, so a check with > alone would let it through.
  const Case cases[] = {
      {std::nan(""), 0}, {1e300, std::numeric_limits<long long>::max()},
      {-1e300, std::numeric_limits<long long>::min()}, {9.2233720368547758e18, std::numeric_limits<long long>::max()},
      {-3.7, -3}, {3.7, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(base_core::saturating_cast<long long>(c.in), c.expected) << c.in;
  EXPECT_EQ(base_core::saturating_cast<std::uint8_t>(300.0), 255);
  EXPECT_EQ(base_core::saturating_cast<std::uint8_t>(-1.0), 0);
  EXPECT_EQ(base_core::saturating_cast<std::uint64_t>(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(RoundSaturating, HalvesGoAwayFromZero) {
  EXPECT_EQ(base_core::round_saturating<int>(0.5), 1);
  EXPECT_EQ(base_core::round_saturating<int>(-0.5), -1);
  EXPECT_EQ(base_core::round_saturating<int>(2.5), 3);
}

TEST(Sha256, KnownDigest) {
  EXPECT_EQ(base_core::sha256_hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
