/*
 * Decodes Value trees into typed fields, returning the first failure as a message. read_struct
 * matches members to a caller's Field list and hands each to that field's decode function, for
 * which the scalar and list readers here can serve. Wrong kinds of value are worded as "invalid
 * type", numbers out of range as "invalid value".
 */
#include "struct_reader.hpp"

#include <limits>

namespace sunder_core::json {
namespace {

Status type_error(const Value& value, std::string_view expected) {
  return base_core::unexpected("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

// Both integer kinds are accepted, since the parser reports non-negative numbers as UInt and
// negative ones as Int. A Float such as 5.0 is refused even when whole. On failure out keeps its
// value.
Status read_unsigned(const Value& value, std::uint64_t max, std::string_view type_name, std::uint64_t& out) {
  if (value.type == Value::Type::UInt) {
    if (value.uint_value > max)
      return base_core::unexpected("invalid value: " + describe(value) + ", expected " + std::string(type_name));
    out = value.uint_value;
    return {};
  }
  if (value.type == Value::Type::Int) {
    // The sign is tested before the cast, which would turn -1 into the largest 64-bit number.
    if (value.int_value < 0 || static_cast<std::uint64_t>(value.int_value) > max)
      return base_core::unexpected("invalid value: " + describe(value) + ", expected " + std::string(type_name));
    out = static_cast<std::uint64_t>(value.int_value);
    return {};
  }
  return type_error(value, type_name);
}

}  // namespace

// Unknown keys are ignored. Fields are decoded in document order, so a later error leaves the
// earlier ones already written.
Status read_struct(const Value& value, std::string_view type_name, std::vector<Field> fields) {
  if (value.type != Value::Type::Object) return type_error(value, "struct " + std::string(type_name));
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, member] : value.members) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Without the empty check, a member whose key is "" would match every field that has no
      // alias.
      if (key != fields[i].key && (fields[i].alias.empty() || key != fields[i].alias)) continue;
      // Key and alias share one flag, so giving both is a duplicate, reported under the key.
      if (seen[i]) return base_core::unexpected("duplicate field `" + std::string(fields[i].key) + "`");
      seen[i] = true;
      TRY_VOID(fields[i].decode(member));
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // An explicit null counts as seen; whether it is acceptable is up to decode.
    if (fields[i].required && !seen[i])
      return base_core::unexpected("missing field `" + std::string(fields[i].key) + "`");
  }
  return {};
}

Status read_string(const Value& value, std::string& out) {
  if (value.type != Value::Type::String) return type_error(value, "a string");
  out = value.text;
  return {};
}

Status read_u32(const Value& value, std::uint32_t& out) {
  std::uint64_t wide = 0;
  TRY_VOID(read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32", wide));
  out = static_cast<std::uint32_t>(wide);
  return {};
}

Status read_u64(const Value& value, std::uint64_t& out) {
  return read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

// Null clears out, whereas an absent key never reaches this reader and leaves out as it was.
Status read_optional_u32(const Value& value, std::optional<std::uint32_t>& out) {
  if (value.type == Value::Type::Null) {
    out.reset();
    return {};
  }
  std::uint32_t v = 0;
  TRY_VOID(read_u32(value, v));
  out = v;
  return {};
}

Status read_string_list(const Value& value, std::vector<std::string>& out) {
  return read_list(value, out, [](const Value& item, std::string& s) { return read_string(item, s); });
}

}  // namespace sunder_core::json
