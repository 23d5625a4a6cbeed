/*
 * Puts JSON values into sorted form for storage in extension maps and unknown members, and writes
 * both back at the end of a record.
 */
#include "json_members.hpp"

namespace tolvane_engine::project_json {

// Recurses through arrays and objects: array order is kept, object keys are sorted, and other
// values are returned unchanged.
json_core::Value canonical(const json_core::Value& value) {
  if (value.is_array()) {
    json_core::Value out = json_core::Value::array();
    for (const auto& item : value.as_array()) out.push(canonical(item));
    return out;
  }
  if (value.is_object()) {
    json_core::Value out = json_core::Value::object();
    for (const json_core::Member* m : value.sorted_members()) out.push(m->key, canonical(m->value));
    return out;
  }
  return value;
}

json_core::Read<JsonMembers> read_extensions(const json_core::Value& value) {
  TRY(json_core::read_object(value, "a map"));
  JsonMembers out;
  for (const json_core::Member* m : value.sorted_members()) out.emplace(m->key, canonical(m->value));
  return out;
}

void push_extension_members(json_core::Value& record, const JsonMembers& extensions, const JsonMembers& extra) {
  json_core::Value ext = json_core::Value::object();
  for (const auto& [key, value] : extensions) ext.push(key, value);
  // Written even when the map is empty. `extra` follows and must not hold a key the record has
  // already pushed, or that key would appear twice.
  record.push("extensions", std::move(ext));
  for (const auto& [key, value] : extra) record.push(key, value);
}

}  // namespace tolvane_engine::project_json
