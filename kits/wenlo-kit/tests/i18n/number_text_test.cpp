/*
 * Checks the text forms of numbers: the decimal sign by language, the gap before a percent sign,
 * and the shortest digits that read back as the same value. The inputs lean towards the edges,
 * such as odd signs, lone points, and values that are not finite.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/i18n/number_text.hpp"

using namespace wenlo_kit;

TEST(NumberText, DecimalCommaOnlyForWholeNumbers) {
  using L = CatalogLanguage;
  // The point changes only if the whole text is one number. A unit, a second point or a doubled
  // sign leaves it alone, while a bare leading or trailing point still counts. U+2212 is accepted
  // as a minus.
  struct Case {
    L language;
    const char* in;
    const char* out;
  } cases[] = {
      {L::French, "12.5", "12,5"},
      {L::French, "\u22120.25", "\u22120,25"},
      {L::French, "12.5 dB", "12.5 dB"},
      {L::French, "-3.", "-3,"},
      {L::German, "1.5e3", "1,5e3"},
      {L::German, "1.2.3", "1.2.3"},
      {L::German, "120", "120"},
      {L::Russian, ".5", ",5"},
      {L::Spanish, "\u2212\u22121.5", "\u2212\u22121.5"},
      {L::Portuguese, "+2.25", "+2,25"},
      {L::English, "12.5", "12.5"},
      {L::Japanese, "12.5", "12.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(localize_decimal_separator(c.language, c.in), c.out) << c.in;
}

TEST(NumberText, PercentSpacing) {
  EXPECT_EQ(format_percent(CatalogLanguage::German, 75), "75\u00a0%");
  EXPECT_EQ(format_percent(CatalogLanguage::French, 0), "0\u00a0%");
  EXPECT_EQ(format_percent(CatalogLanguage::Russian, 100), "100\u00a0%");
  EXPECT_EQ(format_percent(CatalogLanguage::Portuguese, 75), "75%");
  // The largest 32-bit unsigned value; passing through a signed int would spoil it.
  EXPECT_EQ(format_percent(CatalogLanguage::English, 4294967295u), "4294967295%");
}

TEST(NumberText, FullPrecisionIsTheShortestRoundTrip) {
  EXPECT_EQ(full_precision_text(120.3f), "120.3");
  // The same float widened: as a double it needs more digits to be told from its neighbours.
  EXPECT_EQ(full_precision_text(static_cast<double>(120.3f)), "120.30000305175781");
  EXPECT_EQ(full_precision_text(0.1), "0.1");
  EXPECT_EQ(full_precision_text(-0.0f), "-0");
  // Small values are written out without an exponent.
  EXPECT_EQ(full_precision_text(1e-7f), "0.0000001");
  EXPECT_EQ(full_precision_text(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(full_precision_text(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(std::stof(full_precision_text(3.4028235e38f)), 3.4028235e38f);
}
