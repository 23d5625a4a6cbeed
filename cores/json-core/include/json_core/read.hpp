#pragma once
// Typed reads of values, with the error texts of the documents' readers.
//
// Every error carries the position of the value it is about when the value was parsed: use
// Error::to_string() when reading records straight from text, Error::message() when reading from
// the tree (where a key given twice counts with its last value and no position is reported).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"
#include "json_core/error.hpp"
#include "json_core/value.hpp"

namespace json_core {

template <class T>
using Read = base_core::expected<T, Error>;

// The value found, as errors name it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& value);

// Error builders. Positions: arrays and objects at their start, everything else after its end;
// a missing field and a wrong length after the object or array; a duplicate after its key.
Error invalid_type(const Value& found, std::string_view expected);
Error invalid_value(const Value& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected, const Value& sequence);
Error missing_field(std::string_view field, const Value& object);
Error duplicate_field(std::string_view field, const Member& member);
Error unknown_variant(std::string_view variant, std::span<const std::string_view> variants,
                      const Value& at);
Error custom_error(std::string text, Position position = {});

// Scalars. Integers accept only JSON integers in range; floats accept any number.
Read<bool> read_bool(const Value& value);            // "a boolean"
Read<std::string> read_string(const Value& value);   // "a string"
Read<std::uint8_t> read_u8(const Value& value);      // "u8"
Read<std::uint16_t> read_u16(const Value& value);    // "u16"
Read<std::uint32_t> read_u32(const Value& value);    // "u32"
Read<std::uint64_t> read_u64(const Value& value);    // "u64"
Read<std::uint64_t> read_usize(const Value& value);  // "usize"
Read<std::int32_t> read_i32(const Value& value);     // "i32"
Read<std::int64_t> read_i64(const Value& value);     // "i64"
// A number beyond the f32 range becomes an infinity, as a plain narrowing would.
Read<float> read_f32(const Value& value);            // "f32"
Read<double> read_f64(const Value& value);           // "f64"

// Containers: the object's or array's own storage, or invalid type with the expecting text.
Read<const Object*> read_object(const Value& value, std::string_view expected);  // e.g. "struct X"
Read<const Array*> read_array(const Value& value);                              // "a sequence"

// A unit enumeration from the tree: its string, or a one-member object {"name": null}.
// Returns the index in variants; otherwise unknown variant or invalid type "string or map".
Read<std::size_t> read_variant(const Value& value, std::span<const std::string_view> variants);

// null reads as absent; anything else through reader.
template <class Reader>
auto read_optional(const Value& value, Reader&& reader)
    -> Read<std::optional<typename decltype(reader(value))::value_type>> {
  using T = typename decltype(reader(value))::value_type;
  if (value.is_null()) return std::optional<T>{};
  auto inner = reader(value);
  if (!inner) return base_core::unexpected(std::move(inner).error());
  return std::optional<T>{std::move(inner).value()};
}

}  // namespace json_core
