/*
 * Checks what a successful parse yields: the kind and value of numbers, decoded strings, object
 * members with duplicates kept, and source positions. Inputs are parsed and then read back through
 * the value's accessors. Numbers are compared as doubles, with exact checks added where a double
 * cannot tell neighbours apart. Equality is tested on parsed pairs, so it also covers duplicates
 * that a later member overrides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json_core/parse.hpp"

namespace {

using json_core::Kind;

TEST(ParseValues, NumbersKeepTheirIntegerOrFloatNature) {
  struct Case {
    std::string text;
    Kind kind;
    double value;
  };
  // An integer literal stays an integer while it fits 64 bits, and one step past either end it
  // becomes Float. A point or an exponent makes a Float even of a whole value such as 1e2. A
  // magnitude too small for a double becomes zero, not an error.
  const Case cases[] = {
      {"0", Kind::UInt, 0},
      {"18446744073709551615", Kind::UInt, 18446744073709551615.0},
      {"18446744073709551616", Kind::Float, 18446744073709551616.0},
      {"-1", Kind::Int, -1},
      {"-9223372036854775808", Kind::Int, -9223372036854775808.0},
      {"-9223372036854775809", Kind::Float, -9223372036854775809.0},
      {"1.5", Kind::Float, 1.5},
      {"1e2", Kind::Float, 100},
      {"1E+2", Kind::Float, 100},
      {"25e-1", Kind::Float, 2.5},
      {"2.0", Kind::Float, 2},
      {"1e-400", Kind::Float, 0},
      {"0e99999999999", Kind::Float, 0},
      {"1e-99999999999", Kind::Float, 0},
      // Correctly rounded, not truncated to 19 digits.
      {"0.1000000000000000055511151231257827", Kind::Float, 0.1},
      {"9007199254740993.0", Kind::Float, 9007199254740992.0},
      {"1.7976931348623157e308", Kind::Float, 1.7976931348623157e308},
  };
  for (const Case& c : cases) {
    auto v = json_core::parse(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().to_string();
    EXPECT_EQ(v->kind(), c.kind) << c.text;
    EXPECT_EQ(v->as_f64(), c.value) << c.text;
  }
  // As doubles, 18446744073709551615 and 18446744073709551616 are the same, and so are the two
  // negative limits above, so the exact integers are checked here.
  EXPECT_EQ(json_core::parse("-9223372036854775808")->as_i64(), INT64_MIN);
  EXPECT_EQ(json_core::parse("18446744073709551615")->as_u64(), UINT64_MAX);
}

TEST(ParseValues, MinusZeroIsAFloat) {
  auto v = json_core::parse("-0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind(), Kind::Float);
  // -0.0 == 0.0 is true, so the sign bit is what shows that the minus survived, below even after
  // underflow to zero.
  EXPECT_TRUE(std::signbit(v->as_f64()));
  EXPECT_TRUE(std::signbit(json_core::parse("-1e-400")->as_f64()));
}

TEST(ParseValues, StringsDecodeEscapes) {
  struct Case {
    std::string text;
    std::string value;
  };
  const Case cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83e\udd41")", "\xf0\x9f\xa5\x81"},
      {R"("\u0000")", std::string("\0", 1)},
      {"\"caf\xc3\xa9 \xf0\x9f\xa5\x81\"", "caf\xc3\xa9 \xf0\x9f\xa5\x81"},
      {"\"\x7f\"", "\x7f"},
  };
  for (const Case& c : cases) {
    auto v = json_core::parse(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().to_string();
    EXPECT_EQ(v->as_string(), c.value) << c.text;
  }
}

TEST(ParseValues, ObjectsKeepEveryMemberInDocumentOrder) {
  auto v = json_core::parse(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(v);
  const auto& members = v->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[2].value.as_u64(), 3u);

  // The tree view: each key once, its last value, ascending key order.
  auto sorted = v->sorted_members();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0]->key, "a");
  EXPECT_EQ(sorted[1]->key, "b");
  EXPECT_EQ(sorted[1]->value.as_u64(), 3u);
  EXPECT_EQ(v->find("b")->as_u64(), 3u);
  EXPECT_EQ(v->find("c"), nullptr);
}

TEST(ParseValues, SortedViewOrdersKeysByBytes) {
  auto v = json_core::parse("{\"\xc3\xa9\": 1, \"Z\": 2, \"a\": 3, \"\": 4, \"ab\": 5}");
  ASSERT_TRUE(v);
  std::string order;
  // Key bytes compare as unsigned: the empty key comes first, Z (0x5A) before a (0x61), and 0xC3
  // after the ASCII letters.
  for (const auto* m : v->sorted_members()) order += "[" + m->key + "]";
  EXPECT_EQ(order, "[][Z][a][ab][\xc3\xa9]");
}

TEST(ParseValues, ValuesRememberWhereTheyStartAndEnd) {
  auto v = json_core::parse("{\n  \"a\": [1,\n    2],\n  \"b\": \"x\" }");
  ASSERT_TRUE(v);
  const auto& a = v->as_object()[0];
  EXPECT_EQ(a.value.start(), (json_core::Position{2, 7}));
  EXPECT_EQ(a.value.end(), (json_core::Position{3, 6}));
  EXPECT_EQ(a.key_end, (json_core::Position{2, 5}));
  EXPECT_EQ(a.value.as_array()[1].end(), (json_core::Position{3, 5}));
  EXPECT_EQ(v->as_object()[1].value.end(), (json_core::Position{4, 10}));
  EXPECT_EQ(v->end(), (json_core::Position{4, 12}));
}

TEST(ParseValues, EqualityFollowsTheTreeView) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // The last duplicate decides, so a:0, a:1 equals a:1, while a:1, a:0 does not.
  const Case cases[] = {
      {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
      {R"({"a":0,"a":1})", R"({"a":1})", true},
      {R"({"a":1,"a":0})", R"({"a":1})", false},
      {"1", "1.0", false},
      {"[1,2]", "[2,1]", false},
      {"\"x\"", "\"x\"", true},
      {"{}", "[]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(*json_core::parse(c.a) == *json_core::parse(c.b), c.equal) << c.a << " vs " << c.b;
  }
}

TEST(ParseValues, WhiteSpaceAroundTheValueIsAllowed) {
  auto v = json_core::parse(" \t\r\n [ ] \n ");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->is_array());
  EXPECT_TRUE(v->as_array().empty());
}

}  // namespace
