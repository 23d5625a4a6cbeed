/*
 * Decodes JSON values into typed targets and passes on the first error met. read_struct walks the
 * object's members and lets each matching Field decode its value, while the small scalar readers
 * share assign, which leaves the target untouched when reading fails.
 */
#include "struct_reader.hpp"

namespace sunder_core::json {
namespace {

template <class T>
Status assign(json_core::Read<T> read, T& out) {
  if (!read) return base_core::unexpected(std::move(read).error());
  out = std::move(read).value();
  return {};
}

}  // namespace

Status read_struct(const Value& value, std::string_view type_name, std::vector<Field> fields) {
  auto object = json_core::read_object(value, "struct " + std::string(type_name));
  if (!object) return base_core::unexpected(std::move(object).error());
  // Key and alias share one slot, so giving both sample_rate and sample_rate_hz counts as a
  // duplicate, reported under the main key.
  std::vector<bool> seen(fields.size(), false);
  for (const json_core::Member& member : **object) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The empty test keeps a member whose key is "" from matching fields that have no alias.
      if (member.key != fields[i].key && (fields[i].alias.empty() || member.key != fields[i].alias)) continue;
      if (seen[i]) return base_core::unexpected(json_core::duplicate_field(fields[i].key, member));
      seen[i] = true;
      TRY_VOID(fields[i].decode(member.value));
      break;
    }
  }
  // Missing keys are looked for after the members were read, so a bad value is reported before an
  // absent key; among several absent keys the first in field order is named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) return base_core::unexpected(json_core::missing_field(fields[i].key, value));
  }
  return {};
}

Status read_string(const Value& value, std::string& out) { return assign(json_core::read_string(value), out); }
Status read_u32(const Value& value, std::uint32_t& out) { return assign(json_core::read_u32(value), out); }
Status read_u64(const Value& value, std::uint64_t& out) { return assign(json_core::read_u64(value), out); }

Status read_optional_u32(const Value& value, std::optional<std::uint32_t>& out) {
  return assign(json_core::read_optional(value, [](const Value& v) { return json_core::read_u32(v); }), out);
}

Status read_string_list(const Value& value, std::vector<std::string>& out) {
  return read_list(value, out, [](const Value& item, std::string& s) { return read_string(item, s); });
}

}  // namespace sunder_core::json
