/*
 * Checks that the parser rejects malformed text with an exact message and position, and that its
 * nesting limit applies at the right level. The main table pairs each input with the full error
 * string, so wording, line and column are all fixed by the test. Columns count bytes from 1, and 0
 * means that nothing on the line has been read yet. The later tests build deep input in code, for
 * arrays and for objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "json_core/parse.hpp"

namespace {

struct Case {
  std::string input;
  std::string error;
};

TEST(ParseErrors, MalformedInputsGiveTheReaderTextAndPosition) {
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{}\n}", "trailing characters at line 2 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected value at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"NaN", "expected value at line 1 column 1"},
      {"Infinity", "expected value at line 1 column 1"},
      {"-Infinity", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"[1e309]", "number out of range at line 1 column 6"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":}", "expected value at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"{\"\xff\":1}", "invalid unicode code point at line 1 column 4"},
      {"// c\n1", "expected value at line 1 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"[1,2,]", "trailing comma at line 1 column 6"},
      {"{\n  \"a\": 1,\n  \"b\": ?\n}", "expected value at line 3 column 8"},
  };
  for (const Case& c : cases) {
    auto result = json_core::parse(c.input);
    // Ends the test on an unexpected success, since error() below needs a failed result.
    ASSERT_FALSE(result) << c.input;
    EXPECT_EQ(result.error().to_string(), c.error) << c.input;
  }
}

// nested(2) gives [[]], so the depth equals the number of opening brackets.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseErrors, NestingDeeperThan128Fails) {
  EXPECT_TRUE(json_core::parse(nested(128)));
  // The 129th opening bracket is the one refused, hence column 129; the closing ones are not
  // reached.
  auto deep = json_core::parse(nested(129));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().to_string(), "recursion limit exceeded at line 1 column 129");
  // Depth is nesting, not count: siblings at level 128 are fine.
  std::string wide = std::string(127, '[') + "[],[]" + std::string(127, ']');
  // The 127 outer arrays and the first sibling make 128 levels. Closing that sibling must give its
  // level back, or the second one would fail.
  EXPECT_TRUE(json_core::parse(wide));
}

TEST(ParseErrors, DeepObjectsCountTowardsTheLimit) {
  std::string text;
  // Each level adds five bytes, so the 129th brace is at column 128 * 5 + 1 = 641. The text can
  // stay unclosed because the limit is hit before the end of the input.
  for (int i = 0; i < 129; ++i) text += "{\"a\":";
  auto result = json_core::parse(text);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "recursion limit exceeded at line 1 column " + std::to_string(128 * 5 + 1));
}

}  // namespace
