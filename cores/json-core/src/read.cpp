/*
 * Converts values of a parsed tree to C++ types, or explains why it cannot. Each reader checks the
 * kind first and returns either the result or an Error made by one of the builders here, which add
 * a description of the value and its position. Integer readers reject floats, even 1.0, while
 * float readers accept integers. read_object and read_array return pointers into the tree, so the
 * value must outlive them.
 */
#include <cmath>
#include <limits>

#include "json_core/read.hpp"

namespace json_core {

namespace {

// Containers are reported where they open, scalars after their last byte.
Position where(const Value& v) { return v.is_array() || v.is_object() ? v.start() : v.end(); }

Error make(ErrorCode code, std::string found, std::string_view expected, Position position) {
  Error e;
  e.code = code;
  e.found = std::move(found);
  e.expected = std::string(expected);
  e.position = position;
  return e;
}

// A wrong kind is an invalid type; a number that does not fit is an invalid value. Reading 300 as
// u8 gives "invalid value: integer `300`, expected u8".
template <class Int>
Read<Int> read_integer(const Value& value, std::string_view expected) {
  using Limits = std::numeric_limits<Int>;
  switch (value.kind()) {
    case Kind::UInt:
      if (value.as_u64() <= static_cast<std::uint64_t>(Limits::max())) return static_cast<Int>(value.as_u64());
      return base_core::unexpected(invalid_value(value, expected));
    case Kind::Int:
      // Non-negative integers are stored as UInt, so a value here is negative: unsigned targets
      // refuse it, and signed ones need only the lower bound checked.
      if (Limits::is_signed && value.as_i64() >= static_cast<std::int64_t>(Limits::min())) {
        return static_cast<Int>(value.as_i64());
      }
      return base_core::unexpected(invalid_value(value, expected));
    default:
      return base_core::unexpected(invalid_type(value, expected));
  }
}

}  // namespace

Error invalid_type(const Value& found, std::string_view expected) {
  return make(ErrorCode::InvalidType, describe(found), expected, where(found));
}

Error invalid_value(const Value& found, std::string_view expected) {
  return make(ErrorCode::InvalidValue, describe(found), expected, where(found));
}

Error invalid_length(std::size_t length, std::string_view expected, const Value& sequence) {
  return make(ErrorCode::InvalidLength, std::to_string(length), expected, sequence.end());
}

Error missing_field(std::string_view field, const Value& object) {
  return make(ErrorCode::MissingField, std::string(field), "", object.end());
}

Error duplicate_field(std::string_view field, const Member& member) {
  return make(ErrorCode::DuplicateField, std::string(field), "", member.key_end);
}

Error unknown_variant(std::string_view variant, std::span<const std::string_view> variants,
                      const Value& at) {
  Error e = make(ErrorCode::UnknownVariant, std::string(variant), "", at.end());
  // The names are copied, so the error does not depend on the caller's span.
  for (std::string_view v : variants) e.variants.emplace_back(v);
  return e;
}

Error custom_error(std::string text, Position position) {
  return make(ErrorCode::Custom, std::move(text), "", position);
}

Read<bool> read_bool(const Value& value) {
  if (!value.is_bool()) return base_core::unexpected(invalid_type(value, "a boolean"));
  return value.as_bool();
}

Read<std::string> read_string(const Value& value) {
  if (!value.is_string()) return base_core::unexpected(invalid_type(value, "a string"));
  return value.as_string();
}

Read<std::uint8_t> read_u8(const Value& value) { return read_integer<std::uint8_t>(value, "u8"); }
Read<std::uint16_t> read_u16(const Value& value) { return read_integer<std::uint16_t>(value, "u16"); }
Read<std::uint32_t> read_u32(const Value& value) { return read_integer<std::uint32_t>(value, "u32"); }
Read<std::uint64_t> read_u64(const Value& value) { return read_integer<std::uint64_t>(value, "u64"); }
Read<std::uint64_t> read_usize(const Value& value) { return read_integer<std::uint64_t>(value, "usize"); }
Read<std::int32_t> read_i32(const Value& value) { return read_integer<std::int32_t>(value, "i32"); }
Read<std::int64_t> read_i64(const Value& value) { return read_integer<std::int64_t>(value, "i64"); }

Read<float> read_f32(const Value& value) {
  if (!value.is_number()) return base_core::unexpected(invalid_type(value, "f32"));
  // Narrowing rounds to nearest and overflows to infinity; C++ leaves an out-of-range cast
  // undefined, so the overflow is spelled out: from FLT_MAX plus half its ulp on, it is infinite.
  const double x = value.as_f64();
  constexpr double kMax = std::numeric_limits<float>::max();
  // The largest float is 2^128 - 2^104 and its ulp is 2^104, so half an ulp is 2^103. A value
  // exactly at this limit is a tie, which rounds to infinity.
  constexpr double kOverflow = kMax + 0x1p103;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (std::fabs(x) >= kOverflow) return x > 0 ? kInf : -kInf;
  // Above the largest float but nearer to it than to the next step, so it rounds down. NaN fails
  // both comparisons and reaches the plain cast.
  if (std::fabs(x) > kMax) return static_cast<float>(std::copysign(kMax, x));
  return static_cast<float>(x);
}

Read<double> read_f64(const Value& value) {
  if (!value.is_number()) return base_core::unexpected(invalid_type(value, "f64"));
  return value.as_f64();
}

Read<const Object*> read_object(const Value& value, std::string_view expected) {
  if (!value.is_object()) return base_core::unexpected(invalid_type(value, expected));
  return &value.as_object();
}

Read<const Array*> read_array(const Value& value) {
  if (!value.is_array()) return base_core::unexpected(invalid_type(value, "a sequence"));
  return &value.as_array();
}

// Accepts a variant without data either as a string, "a", or as an object with one null member,
// {"a": null}, and returns the index of its name in variants.
Read<std::size_t> read_variant(const Value& value, std::span<const std::string_view> variants) {
  auto lookup = [&](const std::string& name, const Value& at) -> Read<std::size_t> {
    for (std::size_t k = 0; k < variants.size(); ++k) {
      if (variants[k] == name) return k;
    }
    return base_core::unexpected(unknown_variant(name, variants, at));
  };
  if (value.is_string()) return lookup(value.as_string(), value);
  if (value.is_object()) {
    // Counts distinct keys: {"a": 1, "a": null} has one, and its last value, null, is the one
    // examined.
    const auto unique = value.sorted_members();
    if (unique.size() != 1) {
      return base_core::unexpected(invalid_value(value, "map with a single key"));
    }
    const Member& only = *unique.front();
    auto index = lookup(only.key, value);
    // An unknown name is reported before a wrong payload, and its position is the end of the whole
    // object, not of the key.
    if (!index) return index;
    if (!only.value.is_null()) return base_core::unexpected(invalid_type(only.value, "unit"));
    return index;
  }
  return base_core::unexpected(invalid_type(value, "string or map"));
}

}  // namespace json_core
