/*
 * Checks the text helpers: cutting a text to a width, formatting numbers and durations, filling
 * placeholders, picking an icon by file ending, and trimming, lowercasing and splitting UTF-8.
 * Cutting needs real font metrics and so runs inside a harness frame; the others are plain calls
 * compared with tables of expected results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/components/display_text.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

const FontId kFont = FontId::proportional(13);

}  // namespace

TEST(ElideText, KeepsWhatFitsAndCutsBetweenCharacters) {
  Harness h;
  h.frame([](Ui& root) {
  const Painter p = root.painter();
  // The text mixes characters of one, two, three and four UTF-8 bytes, so a cut at an arbitrary
  // byte would break one of them.
  const std::string text = "Groove Ä 鼓 🥁 end";
  const float whole = text_width(p, text, kFont);

  // The fit tolerates half a pixel: 0.5 short still counts as fitting, 0.51 short is cut.
  auto exact = elide_text_to_width(p, text, kFont, whole - 0.5f);
  EXPECT_FALSE(exact.elided);
  EXPECT_EQ(exact.layout->text, text);
  auto cut = elide_text_to_width(p, text, kFont, whole - 0.51f);
  EXPECT_TRUE(cut.elided);
  EXPECT_TRUE(cut.layout->text.ends_with("\u2026"));

  // Every width yields whole characters followed by the ellipsis, and fits.
  for (float w = 0; w < whole; w += 3) {
    auto e = elide_text_to_width(p, text, kFont, w);
    ASSERT_TRUE(e.elided);
    // The ellipsis is three bytes in UTF-8, so removing three bytes leaves the kept part of the
    // text.
    const std::string kept = e.layout->text.substr(0, e.layout->text.size() - 3);
    EXPECT_TRUE(text.starts_with(kept));
    const auto ends = text_units::char_ends(text);
    // char_ends gives the byte offset after each character, so the kept length must be one of them
    // or zero.
    EXPECT_TRUE(kept.empty() || std::find(ends.begin(), ends.end(), kept.size()) != ends.end()) << w;
    // When nothing else fits the result is the ellipsis alone, which may be wider than the space,
    // so the width check skips it.
    if (e.layout->text != "\u2026") {
      EXPECT_LE(e.layout->width(), w + 0.5f);
    }
  }
  EXPECT_EQ(elide_text_to_width(p, text, kFont, -4).layout->text, "\u2026");
  });
}

TEST(FormatSigned, SignDecimalsAndSuffix) {
  // The plus sign depends on the value and not on the printed digits: 0.0005 gets none, while
  // 0.0006 prints as +0.00. A suffix is joined with a space, and an empty one adds nothing.
  struct Case {
    double value;
    unsigned decimals;
    std::string_view suffix;
    bool plus;
    std::string_view expected;
  } cases[] = {
      {0.0005, 2, "", true, "0.00"}, {0.0006, 2, "", true, "+0.00"}, {-1.25, 1, "dB", true, "-1.2 dB"},
      {3, 0, "BPM", false, "3 BPM"},  {12.345, 2, "", false, "12.35"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numeric::format_signed(c.value, c.decimals, c.suffix, c.plus), c.expected) << c.value;
  }
  // A custom formatter supplies the whole result: the decimals, the suffix and the plus sign are
  // not applied to it.
  EXPECT_EQ(numeric::format_signed(1, 2, "x", true, [](double v) { return "custom " + std::to_string(int(v)); }),
            "custom 1");
}

TEST(FormatElapsed, SecondsAndMinutes) {
  // Seconds are rounded first, so 59.5 becomes 60 and shows as 1:00. Minutes do not roll over into
  // hours. Negative and NaN input gives 0s, and a huge input stops at 4294967295 seconds, the
  // largest 32-bit unsigned value: 71582788 * 60 + 15.
  const std::pair<float, std::string_view> cases[] = {
      {-3, "0s"}, {std::nanf(""), "0s"}, {59.4f, "59s"}, {59.5f, "1:00"}, {65, "1:05"}, {3600, "60:00"},
      {1e12f, "71582788:15"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_elapsed(seconds), text) << seconds;
}

TEST(FillPlaceholder, ReplacesEveryOccurrenceOnce) {
  EXPECT_EQ(fill_placeholder("{product} opens {product}", "product", "Tolvane"), "Tolvane opens Tolvane");
  // The inserted text is not searched again, otherwise a value containing its own placeholder
  // would never finish.
  EXPECT_EQ(fill_placeholder("{target}", "target", "{target}"), "{target}");
  EXPECT_EQ(fill_placeholder("no pattern", "x", "y"), "no pattern");
}

TEST(ExtensionBadge, FirstMatchingEndingWins) {
  // Case is ignored, but the ending needs its dot and must close the path: a bare "wav" and a
  // folder named dir.wav both get 197, the same as an unknown ending.
  const std::pair<std::string_view, IconCode> cases[] = {
      {"C:/Music/LOOP.WAV", 57}, {"groove.midi", 115}, {"take.mid", 115}, {"a.json", 56},
      {"notes.TXT", 54},         {"archive.tar", 197}, {"wav", 197},      {"dir.wav/file", 197},
  };
  for (const auto& [path, icon] : cases) EXPECT_EQ(supported_extension_badge(path), icon) << path;
}

TEST(TextUnits, WhiteSpaceAndLowerCase) {
  EXPECT_EQ(text_units::trim_white_space("\u3000 Sn \u00a0"), "Sn");
  EXPECT_EQ(text_units::trim_white_space(" \t "), "");
  EXPECT_EQ(text_units::to_lower("SNARE Ä Ω Д"), "snare ä ω д");
  // The results are byte offsets: the letter ends at 1 and the three-byte character at 4.
  EXPECT_EQ(text_units::char_ends("a鼓"), (std::vector<std::size_t>{1, 4}));
}
