/*
 * Checks the JSON text that the pretty and compact writers produce, from values parsed here or
 * built in code. One test starts from text already in the pretty form and expects the same bytes
 * back, which ties parser and writer together. The others use the compact form, where one short
 * string shows the whole result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json_core/parse.hpp"
#include "json_core/write.hpp"

namespace {

using json_core::Value;

TEST(Writer, CanonicalPrettyTextReadsAndWritesBackByteForByte) {
  const std::string texts[] = {
      "{}",
      "[]",
      "null",
      "\"x\"",
      "-0.0",
      "{\n"
      "  \"title\": \"Demo \\\"groove\\\"\",\n"
      "  \"tempoBpm\": 106.0,\n"
      "  \"timeSignature\": {\n"
      "    \"numerator\": 4,\n"
      "    \"denominator\": 4\n"
      "  },\n"
      "  \"events\": [\n"
      "    {\n"
      "      \"id\": \"demo-001\",\n"
      "      \"confidence\": 0.62,\n"
      "      \"offset\": -12,\n"
      "      \"tiny\": 1e-7,\n"
      "      \"huge\": 1.5e20,\n"
      "      \"big\": 18446744073709551615\n"
      "    },\n"
      "    [],\n"
      "    {},\n"
      "    [\n"
      "      true,\n"
      "      false,\n"
      "      null\n"
      "    ]\n"
      "  ],\n"
      "  \"text\": \"caf\xc3\xa9 / \\u001f\\n\\t\\\\\",\n"
      "  \"extensions\": {}\n"
      "}",
  };
  for (const std::string& text : texts) {
    auto v = json_core::parse(text);
    ASSERT_TRUE(v) << v.error().to_string();
    EXPECT_EQ(json_core::write_pretty(*v), text);
  }
}

TEST(Writer, CompactFormHasNoWhiteSpace) {
  auto v = json_core::parse("{ \"a\" : [ 1 , { } , [ ] ] , \"b\" : \"c d\" }");
  ASSERT_TRUE(v);
  EXPECT_EQ(json_core::write_compact(*v), R"({"a":[1,{},[]],"b":"c d"})");
}

TEST(Writer, DuplicateMembersAreWrittenAsHeld) {
  Value object = Value::object();
  object.push("a", Value::u64(1));
  object.push("a", Value::u64(2));
  // Lookup and the sorted view would keep only the last a, but the writer goes through the member
  // list itself.
  EXPECT_EQ(json_core::write_compact(object), R"({"a":1,"a":2})");
}

TEST(Writer, StringsEscapeQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string text;
    std::string json;
  };
  // DEL, the slash and multi-byte UTF-8 pass through unchanged. The explicit length 3 keeps the
  // leading zero byte in the string.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"\"\\", "\"\\\"\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7f/\xc3\xa9\xe2\x80\xa8", "\"\x7f/\xc3\xa9\xe2\x80\xa8\""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_core::write_compact(Value::string(c.text)), c.json);
}

TEST(Writer, FloatsAreWrittenAtTheirOwnWidth) {
  EXPECT_EQ(json_core::write_compact(Value::f32(0.62f)), "0.62");
  // The same number tagged as a double needs more digits, because 0.62f is not the double nearest
  // to 0.62.
  EXPECT_EQ(json_core::write_compact(Value::f64(0.62f)), "0.6200000047683716");
  EXPECT_EQ(json_core::write_compact(Value::f32(106.0f)), "106.0");
  EXPECT_EQ(json_core::write_compact(Value::f32(std::numeric_limits<float>::max())), "3.4028235e38");
}

TEST(Writer, NonFiniteFloatsBecomeNull) {
  Value array = Value::array();
  array.push(Value::f64(std::nan("")));
  array.push(Value::f32(std::numeric_limits<float>::infinity()));
  array.push(Value::f64(-std::numeric_limits<double>::infinity()));
  EXPECT_EQ(json_core::write_compact(array), "[null,null,null]");
}

TEST(Writer, IntegersInPlainDecimal) {
  Value array = Value::array();
  array.push(Value::u64(UINT64_MAX));
  array.push(Value::i64(INT64_MIN));
  array.push(Value::i64(7));
  EXPECT_EQ(json_core::write_compact(array), "[18446744073709551615,-9223372036854775808,7]");
  // i64(7) is stored as unsigned, the same kind the parser gives for 7, so built and parsed values
  // can compare equal.
  EXPECT_EQ(array.as_array()[2].kind(), json_core::Kind::UInt);
}

}  // namespace
