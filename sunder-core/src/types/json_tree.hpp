#pragma once
// A JSON tree that keeps every member of an object in order, duplicates included, so that
// struct readers can refuse a key given twice.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"

namespace sunder_core::json {

struct Value {
  enum class Type { Null, Bool, Int, UInt, Float, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::int64_t int_value = 0;
  std::uint64_t uint_value = 0;
  double float_value = 0.0;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;
};

base_core::expected<Value, std::string> parse(std::string_view text);

// How a value is named in type errors: "string \"x\"", "integer `5`", "map", ...
std::string describe(const Value& value);

}  // namespace sunder_core::json
