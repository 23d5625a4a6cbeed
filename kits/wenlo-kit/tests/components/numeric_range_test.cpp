/*
 * Checks number handling: a range refuses bad bounds, then clamps values, turns them into
 * fractions and applies drag steps, while two free helpers store a float and read typed numbers.
 * Input that cannot give a sound result comes back as an empty optional, which the checks read as
 * false. Plain clamping is the exception, since it has an answer even for NaN.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "wenlo_kit/components/numeric_range.hpp"
#include "wenlo_kit/i18n/number_parse.hpp"

using namespace wenlo_kit;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Dereferences the optional without a test, so pass finite bounds with min no greater than max.
Range range(float min, float max) { return *Range::new_checked(min, max); }

}  // namespace

TEST(Range, BuiltOnlyFromFiniteOrderedBounds) {
  EXPECT_FALSE(Range::new_checked(1, 0));
  EXPECT_FALSE(Range::new_checked(kNaN, 1));
  EXPECT_FALSE(Range::new_checked(0, kInf));
  const auto r = Range::new_checked(0.1f, 1.0f);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->min_f32(), 0.1f);
  // The bounds are held as floats, and 0.1f widened to double is not the double 0.1, so the
  // expected value takes the same route.
  EXPECT_EQ(r->min(), static_cast<double>(0.1f));
  EXPECT_TRUE(Range::new_checked(3, 3));
}

TEST(Range, ClampingRules) {
  const Range r = range(-2, 5);
  EXPECT_EQ(r.clamp(9), 5.0);
  EXPECT_EQ(r.clamp(kInf), 5.0);
  EXPECT_EQ(r.clamp(-kInf), -2.0);
  // NaN becomes zero clamped into the range: 0 for -2..5, but 1 for 1..4, where zero lies below
  // the minimum.
  EXPECT_EQ(r.clamp(kNaN), 0.0);
  EXPECT_EQ(range(1, 4).clamp(kNaN), 1.0);
  EXPECT_FALSE(r.clamp_checked(kNaN));
  EXPECT_FALSE(r.clamp_checked(kInf));
  EXPECT_EQ(r.clamp_checked(-7), -2.0f);
  EXPECT_EQ(r.clamp_checked(1.25f), 1.25f);
  // (1.5 + 2) / 7 = 0.5.
  EXPECT_EQ(r.fraction_of(1.5f), 0.5f);
  EXPECT_EQ(r.fraction_of(kInf), 1.0f);
  // A range of no width would divide zero by zero, so its fraction is fixed at 0.
  EXPECT_EQ(range(3, 3).fraction_of(3), 0.0f);
}

TEST(Range, FractionsAndSteps) {
  // Zero sitting on a bound counts like zero outside the range: both give the middle, 0.5. Only a
  // zero strictly inside has its own place, as in -6..18, where 6 / 24 = 0.25.
  EXPECT_EQ(range(0, 1).zero_fraction(), 0.5f);
  EXPECT_EQ(range(-12, 12).zero_fraction(), 0.5f);
  EXPECT_EQ(range(-6, 18).zero_fraction(), 0.25f);
  EXPECT_EQ(range(2, 8).zero_fraction(), 0.5f);

  const Range unit = range(0, 1);
  EXPECT_FALSE(unit.value_at_fraction(std::nan("")));
  EXPECT_EQ(unit.value_at_fraction(-0.5), 0.0f);
  EXPECT_EQ(unit.value_at_fraction(1.5), 1.0f);
  EXPECT_EQ(range(0.1f, 1).value_at_fraction(0.5), 0.55f);

  EXPECT_FALSE(unit.step_drag(0.3f, 0));
  EXPECT_FALSE(unit.step_drag(0.3f, std::nan("")));
  EXPECT_FALSE(range(2, 2).step_drag(2, 0.1));
  EXPECT_EQ(unit.step_drag(0.3f, 0.01), 0.31f);
  EXPECT_EQ(unit.step_drag(0.995f, 0.01), 1.0f);
  EXPECT_EQ(unit.step_drag(0.004f, -0.01), 0.0f);
  // The step is a fraction of the span, not a value: 0 + 0.5 * 24 = 12.
  EXPECT_EQ(range(-6, 18).step_drag(0, 0.5), 12.0f);
}

// With == the two zeros would look equal and a change of sign would be lost. An empty, NaN or
// infinite candidate leaves the slot alone, yet a stored NaN can still be replaced by a finite
// number.
TEST(SetIfChangedF32, ComparesBits) {
  struct Case {
    float stored;
    std::optional<float> candidate;
    bool changed;
    float after;
  } cases[] = {
      {0.0f, -0.0f, true, -0.0f},  {-0.0f, 0.0f, true, 0.0f}, {1.0f, 1.0f, false, 1.0f},
      {1.0f, std::nullopt, false, 1.0f}, {1.0f, kNaN, false, 1.0f}, {1.0f, kInf, false, 1.0f},
      {kNaN, 0.5f, true, 0.5f},    {0.25f, 0.5f, true, 0.5f},
  };
  for (const auto& c : cases) {
    float slot = c.stored;
    EXPECT_EQ(set_if_changed_f32(slot, c.candidate), c.changed) << c.stored;
    // Compared as bits, because a float comparison would accept 0.0 where -0.0 is expected.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(slot), std::bit_cast<std::uint32_t>(c.after)) << c.stored;
  }
}

TEST(ParseLocalizedNumber, CommaMinusAndWhiteSpace) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"99,25", 99.25},   {" 1\u00a0234,5 ", 1234.5}, {"\u22123,5", -3.5}, {"+2", 2.0},
      {"12.5", 12.5},     {"", std::nullopt},       {"1,2,3", std::nullopt}, {"abc", std::nullopt},
      {"1e3", 1000.0},    {"\u3000" "7", 7.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_localized_number(c.text), c.value) << c.text;
  // Languages with a decimal point keep ',' as a fault rather than guessing.
  EXPECT_EQ(parse_number_for(CatalogLanguage::English, " 99.25 "), 99.25);
  EXPECT_EQ(parse_number_for(CatalogLanguage::English, "99,25"), std::nullopt);
  EXPECT_EQ(parse_number_for(CatalogLanguage::German, "99,25"), 99.25);
}
