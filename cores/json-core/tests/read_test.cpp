/*
 * Checks the typed readers that turn a parsed value into a number, string, optional or variant
 * index, and the error texts they give. The tables of wrong input store a wrapped reader beside
 * its JSON and expected message, so readers with different result types share one loop. Those
 * tables compare the message without position. The last tests compare the full text, with
 * positions for parsed values and none for values built in code.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "json_core/parse.hpp"
#include "json_core/read.hpp"

namespace {

using json_core::Value;

// Runs a reader and gives its error text without position (the tree form), or "ok".
using Reader = std::function<std::string(const Value&)>;

// Erases the reader's own result type, so one table can hold readers of integers, booleans and
// strings. The reader is captured by value, so the wrapper stays usable after this call returns.
template <class F>
Reader tree(F read) {
  return [read](const Value& v) {
    auto r = read(v);
    return r ? std::string("ok") : r.error().message();
  };
}

Value parsed(const std::string& text) {
  auto v = json_core::parse(text);
  // EXPECT rather than ASSERT, because a fatal assertion needs a void function; on failure the
  // test carries on with a null value.
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

TEST(Read, WrongValuesGiveTheReaderTexts) {
  struct Case {
    std::string json;
    Reader reader;
    std::string message;
  };
  // A wrong kind gives invalid type, while an integer outside the target range gives invalid
  // value, as -1 does for u64. A float is a wrong kind even when whole, so 1e2 is refused as
  // 100.0. The text shows what the parse kept: 18446744073709551616 appears as a rounded float.
  const Case cases[] = {
      {"1.5", tree(json_core::read_u64), "invalid type: floating point `1.5`, expected u64"},
      {"1e2", tree(json_core::read_u64), "invalid type: floating point `100.0`, expected u64"},
      {"-1", tree(json_core::read_u64), "invalid value: integer `-1`, expected u64"},
      {"\"7\"", tree(json_core::read_u64), "invalid type: string \"7\", expected u64"},
      {"null", tree(json_core::read_u64), "invalid type: null, expected u64"},
      {"18446744073709551616", tree(json_core::read_u64),
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"-0", tree(json_core::read_u64), "invalid type: floating point `-0.0`, expected u64"},
      {"-1", tree(json_core::read_usize), "invalid value: integer `-1`, expected usize"},
      {"300", tree(json_core::read_u8), "invalid value: integer `300`, expected u8"},
      {"65536", tree(json_core::read_u16), "invalid value: integer `65536`, expected u16"},
      {"4294967296", tree(json_core::read_u32), "invalid value: integer `4294967296`, expected u32"},
      {"2147483648", tree(json_core::read_i32), "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", tree(json_core::read_i32), "invalid value: integer `-2147483649`, expected i32"},
      {"9223372036854775808", tree(json_core::read_i64),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"1", tree(json_core::read_bool), "invalid type: integer `1`, expected a boolean"},
      {"\"true\"", tree(json_core::read_bool), "invalid type: string \"true\", expected a boolean"},
      {"false", tree(json_core::read_string), "invalid type: boolean `false`, expected a string"},
      {"[1]", tree(json_core::read_string), "invalid type: sequence, expected a string"},
      {"{}", tree(json_core::read_string), "invalid type: map, expected a string"},
      {"\"1\"", tree(json_core::read_f32), "invalid type: string \"1\", expected f32"},
      {"null", tree(json_core::read_f64), "invalid type: null, expected f64"},
      {"{}", tree(json_core::read_array), "invalid type: map, expected a sequence"},
      {"[]", tree([](const Value& v) { return json_core::read_object(v, "struct LoopRegion"); }),
       "invalid type: sequence, expected struct LoopRegion"},
      {"\"a\\\"b\\\\c\\n\\t\\r\\u0000\\u0007'\\u007f\\u00ad\"", tree(json_core::read_u64),
       "invalid type: string \"a\\\"b\\\\c\\n\\t\\r\\0\\u{7}'\\u{7f}\\u{ad}\", expected u64"},
      {"\"caf\xc3\xa9\"", tree(json_core::read_u64), "invalid type: string \"caf\xc3\xa9\", expected u64"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reader(parsed(c.json)), c.message) << c.json;
}

TEST(Read, NumbersConvertToTheirMemberWidth) {
  EXPECT_EQ(*json_core::read_u8(parsed("255")), 255);
  EXPECT_EQ(*json_core::read_i32(parsed("-2147483648")), INT32_MIN);
  EXPECT_EQ(*json_core::read_u64(parsed("18446744073709551615")), UINT64_MAX);
  EXPECT_EQ(*json_core::read_f32(parsed("1")), 1.0f);
  // The parser holds 0.62 as a double, and narrowing it must give the same float as the literal
  // 0.62f.
  EXPECT_EQ(*json_core::read_f32(parsed("0.62")), 0.62f);
  EXPECT_EQ(*json_core::read_f64(parsed("-3")), -3.0);
  // Both sides round to 2^64, as a double has 53 significant bits.
  EXPECT_EQ(*json_core::read_f64(parsed("18446744073709551615")), 18446744073709551615.0);
  // Beyond the f32 range: an infinity, left for the record's normalization to repair.
  EXPECT_EQ(*json_core::read_f32(parsed("1e40")), INFINITY);
  EXPECT_EQ(*json_core::read_f32(parsed("-1e39")), -INFINITY);
  // Just above FLT_MAX but below the rounding midpoint still rounds to FLT_MAX.
  EXPECT_EQ(*json_core::read_f32(parsed("3.4028235e38")), FLT_MAX);
  // The midpoint is 2^128 - 2^103, about 3.402823568e38. This value lies just below it and rounds
  // down; the next one lies above it and overflows.
  EXPECT_EQ(*json_core::read_f32(parsed("3.40282356e38")), FLT_MAX);
  EXPECT_EQ(*json_core::read_f32(parsed("3.4028236e38")), INFINITY);
}

// The outer result says whether reading worked, the inner optional whether a value was there. Null
// is a success with nothing inside, while a wrong kind stays an error and is not treated as
// absent.
TEST(Read, OptionalsReadNullAsAbsent) {
  auto absent = json_core::read_optional(parsed("null"), json_core::read_u64);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  auto present = json_core::read_optional(parsed("5"), json_core::read_u64);
  ASSERT_TRUE(present);
  EXPECT_EQ(**present, 5u);
  auto wrong = json_core::read_optional(parsed("\"5\""), json_core::read_u64);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "invalid type: string \"5\", expected u64");
}

TEST(Read, VariantsAcceptTheirStringsOrASingleNullMember) {
  const std::string_view three[] = {"audio", "blend", "synth"};
  const std::string_view two[] = {"a", "b"};
  const std::string_view one[] = {"a"};
  // The span only points at the name arrays, which are locals of this test and so outlast the
  // readers stored in the table.
  auto with = [](std::span<const std::string_view> variants) {
    return tree([variants](const Value& v) { return json_core::read_variant(v, variants); });
  };
  struct Case {
    std::string json;
    Reader reader;
    std::string message;
  };
  // The wording for an unknown name depends on how many names exist, with separate forms for
  // three, two, one and none. Matching is case-sensitive, so Blend is refused. In the map form the
  // single key is the name and its value must be null.
  const Case cases[] = {
      {"\"blend\"", with(three), "ok"},
      {"{\"synth\": null}", with(three), "ok"},
      {"\"Blend\"", with(three), "unknown variant `Blend`, expected one of `audio`, `blend`, `synth`"},
      {"\"c\"", with(two), "unknown variant `c`, expected `a` or `b`"},
      {"\"c\"", with(one), "unknown variant `c`, expected `a`"},
      {"\"c\"", with({}), "unknown variant `c`, there are no variants"},
      {"5", with(three), "invalid type: integer `5`, expected string or map"},
      {"null", with(three), "invalid type: null, expected string or map"},
      {"{}", with(three), "invalid value: map, expected map with a single key"},
      {"{\"audio\": null, \"blend\": null}", with(three), "invalid value: map, expected map with a single key"},
      {"{\"Audio\": null}", with(three), "unknown variant `Audio`, expected one of `audio`, `blend`, `synth`"},
      {"{\"audio\": 1}", with(three), "invalid type: integer `1`, expected unit"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reader(parsed(c.json)), c.message) << c.json;
  // The result is an index into the list, and synth is at 2.
  EXPECT_EQ(*json_core::read_variant(parsed("\"synth\""), three), 2u);
}

TEST(Read, ErrorsReadStraightFromTextCarryTheirPosition) {
  const Value doc = parsed("{\n  \"a\": \"x\",\n  \"b\": [1],\n  \"c\": 300,\n  \"a\" : 2\n}");
  const auto& m = doc.as_object();
  struct Case {
    json_core::Error error;
    std::string text;
  };
  // The refused scalars report their last byte, so 300 in columns 8 to 10 gives 10, but the
  // refused sequence reports its start, column 7. A missing field points at the closing brace, a
  // wrong length at the closing bracket. The second a ends at column 5, and the blank before its
  // colon brings the reported column to 6.
  const Case cases[] = {
      {json_core::read_u64(m[0].value).error(), "invalid type: string \"x\", expected u64 at line 2 column 10"},
      {json_core::read_string(m[1].value).error(), "invalid type: sequence, expected a string at line 3 column 7"},
      {json_core::read_u8(m[2].value).error(), "invalid value: integer `300`, expected u8 at line 4 column 10"},
      {json_core::duplicate_field("a", m[3]), "duplicate field `a` at line 5 column 6"},
      {json_core::missing_field("hop", doc), "missing field `hop` at line 6 column 1"},
      {json_core::invalid_length(1, "struct IODesc with 4 elements", m[1].value),
       "invalid length 1, expected struct IODesc with 4 elements at line 3 column 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

TEST(Read, ErrorsAboutBuiltValuesHaveNoPosition) {
  Value object = Value::object();
  // An object made in code has no place in a text, so the message ends without a line and column.
  EXPECT_EQ(json_core::missing_field("title", object).to_string(), "missing field `title`");
  EXPECT_EQ(json_core::read_bool(Value::u64(1)).error().to_string(),
            "invalid type: integer `1`, expected a boolean");
}

}  // namespace
