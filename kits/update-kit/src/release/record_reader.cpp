/*
 * Reads a parsed JSON value into the targets behind a list of fields, taking either an array
 * matched by position or an object matched by key. The first error ends the reading, so some
 * targets may already be filled when it fails and the caller should then drop them.
 */
#include "record_reader.hpp"

#include <string>
#include <vector>

namespace update_kit_release::json {

Status read_record(const json_core::Value& value, std::string_view type_name, std::span<const Field> fields) {
  const std::string expected = "struct " + std::string(type_name);
  if (value.is_array()) {
    const json_core::Array& items = value.as_array();
    // Position is all that ties an item to its field, so optional fields need an item too: for
    // three fields, an array of two is refused.
    if (items.size() != fields.size())
      return base_core::unexpected(json_core::invalid_length(
          items.size(), expected + " with " + std::to_string(fields.size()) + " elements", value));
    for (std::size_t i = 0; i < fields.size(); ++i) TRY_VOID(fields[i].read(items[i]));
    return {};
  }
  const json_core::Object* members = TRY(json_core::read_object(value, expected));
  std::vector<bool> seen(fields.size(), false);
  for (const json_core::Member& member : *members) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A key that matches no field falls through the loop and is ignored, so records with
      // additional members still load.
      if (member.key != fields[i].key) continue;
      // A repeated key is refused even when both values are equal, so neither silently wins.
      if (seen[i]) return base_core::unexpected(json_core::duplicate_field(fields[i].key, member));
      seen[i] = true;
      TRY_VOID(fields[i].read(member.value));
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) return base_core::unexpected(json_core::missing_field(fields[i].key, value));
  }
  return {};
}

}  // namespace update_kit_release::json
