/*
 * Table tests for lowering, comparing and trimming text where only ASCII counts. The tables mix
 * plain cases with bytes just outside the ASCII letters or spaces, which a locale-aware or
 * careless bit-flipping version would get wrong. The static_asserts require that the functions
 * also work at compile time.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base_core/ascii_text.hpp"

namespace {

using namespace std::string_view_literals;

TEST(AsciiText, LowersOnlyAToZ) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // The sv literals carry their length, so the NUL inside does not cut the text: "a\0B"sv is 3
  // bytes and the B after the NUL must be lowered too.
  const Case cases[] = {
      {"", ""},
      {"Song.WAV", "song.wav"},
      {"@[`{", "@[`{"},                     // the bytes either side of A-Z and a-z
      {"ÄÖÜ Straße", "ÄÖÜ straße"},          // UTF-8 passes through whole
      {"ZH_Hant.UTF-8", "zh_hant.utf-8"},
      {"a\0B"sv, "a\0b"sv},
  };
  for (const Case& c : cases) EXPECT_EQ(base_core::ascii_lower(c.text), c.expected) << c.text;
  static_assert(base_core::ascii_lower('Q') == 'q' && base_core::ascii_lower('q') == 'q');
  // A byte above 0x7F is negative where char is signed; it must still come back unchanged.
  static_assert(base_core::ascii_lower(static_cast<char>(0xC4)) == static_cast<char>(0xC4));
}

TEST(AsciiText, ComparesIgnoringOnlyAsciiCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"ABCDEF0123", "abcdef0123", true},
      {"https://", "HTTPS://", true},
      {"abc", "abcd", false},
      {"Ä", "ä", false},  // not ASCII: compared as bytes
      {"@", "`", false},  // 0x40 and 0x60 differ by the case bit but are no letters
      {"[", "{", false},
  };
  // Both orders are checked: a loop over the first text's length alone could take "abc" as equal
  // to "abcd".
  for (const Case& c : cases) {
    EXPECT_EQ(base_core::equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(base_core::equals_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(AsciiText, TrimsTheGivenSpaceFromBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view space;
    std::string_view expected;
  };
  // The caller's set decides what is trimmed: with " \t" the newline after Ctrl stays, and spaces
  // between other characters are kept.
  const Case cases[] = {
      {"", base_core::kAsciiSpace, ""},
      {" \t\n\r\f\v", base_core::kAsciiSpace, ""},
      {"\t de_DE.UTF-8 \n", base_core::kAsciiSpace, "de_DE.UTF-8"},
      {"a b", base_core::kAsciiSpace, "a b"},
      {"\xC2\xA0x\xC2\xA0", base_core::kAsciiSpace, "\xC2\xA0x\xC2\xA0"},  // no-break space is not ASCII
      {" Ctrl\n", " \t", "Ctrl\n"},
      {"\t+ \t", " \t", "+"},
  };
  for (const Case& c : cases) EXPECT_EQ(base_core::trim(c.text, c.space), c.expected) << c.text;
  static_assert(base_core::trim("  x ") == "x");
}

}  // namespace
