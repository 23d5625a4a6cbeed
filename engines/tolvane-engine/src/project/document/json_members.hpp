#pragma once
// Extension maps and unknown members of the project records, held the way a sorted JSON tree
// holds them: every object, also nested, with each key once (its last value) in byte order.
#include "json_core/read.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_engine::project_json {

json_core::Value canonical(const json_core::Value& value);
// The "extensions" member: a JSON object, else invalid type with "a map".
json_core::Read<JsonMembers> read_extensions(const json_core::Value& value);
// Appends "extensions" and then the unknown members to a record being written.
void push_extension_members(json_core::Value& record, const JsonMembers& extensions, const JsonMembers& extra);

}  // namespace tolvane_engine::project_json
